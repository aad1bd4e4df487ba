/*
 * Tests TCurlHttpClient and the helpers GetToString, GetToFile and SendToString against FakeServer
 * on the loopback address. It covers bodies, redirects, error statuses, time and size limits,
 * cancel from another thread, refused schemes, an untrusted certificate, a failing receiver,
 * request bodies and headers, and the address and status text helpers. Short builds the limits
 * from a fixed first value of 2000, a total time and a byte cap. Tests check the error kind and
 * exact message, and that a failed call leaves the string body empty.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <future>

#include "fake_server.h"
#include "online/http_client.h"
#include "support.h"

namespace tav::online::test {
namespace {

using tav::test::ReadFile;
using tav::test::TempDir;

// The default cap, 1 << 20, is 1,048,576 bytes.
THttpLimits Short(int totalMs = 5000, std::int64_t maxBytes = 1 << 20) {
  return THttpLimits{2000, totalMs, maxBytes};
}

TEST(HttpClient, GetsTheBodyAndNamesTheProgram) {
  FakeServer server;
  server.Serve("/hello", 200, "one\ntwo\n");
  TCurlHttpClient client("tavolin/0.1.0 (build 126)");
  std::string body;
  const THttpResult r = GetToString(client, server.Address() + "/hello", Short(), body);
  ASSERT_TRUE(r.Ok()) << r.Message;
  EXPECT_EQ(r.Status, 200);
  // Bytes counts the body bytes: "one\ntwo\n" is 8.
  EXPECT_EQ(r.Bytes, 8);
  EXPECT_EQ(body, "one\ntwo\n");
  EXPECT_EQ(server.LastUserAgent(), "tavolin/0.1.0 (build 126)");

  // Into a file, and a redirect on the way.
  server.Server().Get("/moved", [](const httplib::Request&, httplib::Response& response) {
    // A redirect to /hello; the client follows it, and the file gets /hello's body.
    response.set_redirect("/hello");
  });
  TempDir dir;
  // O_EXCL creates a new file, which GetToFile writes through the descriptor.
  const int fd = ::open((dir / "body.txt").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  const THttpResult toFile = GetToFile(client, server.Address() + "/moved", Short(), fd);
  ::close(fd);
  ASSERT_TRUE(toFile.Ok()) << toFile.Message;
  EXPECT_EQ(ReadFile(dir / "body.txt"), "one\ntwo\n");
}

TEST(HttpClient, AnErrorStatusIsAnErrorNamingItAndItsPageIsNotHandedOn) {
  FakeServer server;
  const struct {
    int status;
    const char* message;
  } cases[] = {
      {404, "The server answered 404 Not Found."},
      {429, "The server answered 429 Too Many Requests."},
      {500, "The server answered 500 Internal Server Error."},
      {503, "The server answered 503 Service Unavailable."},
      {418, "The server answered 418."},
  };
  TCurlHttpClient client("test");
  for (const auto& c : cases) {
    const std::string path = "/status" + std::to_string(c.status);
    server.Serve(path, c.status, "<html>an error page</html>", "text/html");
    // The helper must clear this text, and the error page must not be put in its place.
    std::string body = "left over";
    const THttpResult r = GetToString(client, server.Address() + path, Short(), body);
    EXPECT_EQ(r.Error, THttpError::kStatus) << c.status;
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Message, c.message);
    EXPECT_EQ(body, "");
  }
}

TEST(HttpClient, ASlowServerRunsIntoTheTimeOut) {
  FakeServer server;
  server.Hold("/slow");
  TCurlHttpClient client("test");
  std::string body;
  const THttpResult r = GetToString(client, server.Address() + "/slow", Short(300), body);
  EXPECT_EQ(r.Error, THttpError::kTimeout);
  // The 300 ms total limit is worded as 0.3 seconds. The held handler is freed when the server is
  // destroyed.
  EXPECT_EQ(r.Message, "The server did not answer within 0.3 seconds.");
  EXPECT_EQ(body, "");
}

TEST(HttpClient, ABodyOverTheCapIsRefusedWithOrWithoutItsLengthAnnounced) {
  FakeServer server;
  const std::string big(5000, 'x');
  server.Serve("/announced", 200, big, "application/octet-stream");
  server.Server().Get("/streamed", [&](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [&](size_t offset, httplib::DataSink& sink) {
                                            if (offset >= big.size()) {
                                              sink.done();
                                              return true;
                                            }
                                            return sink.write(big.data() + offset, 500);
                                          });
  });
  TCurlHttpClient client("test");
  for (const char* path : {"/announced", "/streamed"}) {
    std::string body;
    const THttpResult r = GetToString(client, server.Address() + path, Short(5000, 1000), body);
    EXPECT_EQ(r.Error, THttpError::kTooLarge) << path;
    // The cap of 1000 is written with digit grouping.
    EXPECT_EQ(r.Message, "The answer was larger than 1,000 bytes.");
    EXPECT_EQ(body, "");
  }
  // Exactly at the cap is fine.
  std::string body;
  // A body exactly the size of the cap is accepted.
  EXPECT_TRUE(GetToString(client, server.Address() + "/announced", Short(5000, 5000), body).Ok());
}

TEST(HttpClient, CancelFromAnotherThreadAbortsATransferMidway) {
  FakeServer server;
  server.HoldAfter("/game", "[Event \"Rated blitz game\"]\n");
  TCurlHttpClient client("test");
  TCancelFlag cancel;
  std::string received;
  auto transfer = std::async(std::launch::async, [&] {
    return client.Get(
        server.Address() + "/game", Short(60000),
        [&](std::string_view data) {
          received.append(data);
          return true;
        },
        &cancel);
  });
  // True once the handler's second chunk call has blocked, which means the first line was already
  // sent.
  ASSERT_TRUE(server.WaitUntilHolding());
  cancel.Cancel();
  // The server still holds the rest of the body: only the cancel ends it.
  ASSERT_EQ(transfer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const THttpResult r = transfer.get();
  EXPECT_EQ(r.Error, THttpError::kCancelled);
  EXPECT_EQ(r.Message, "The download was cancelled.");
}

TEST(HttpClient, NoServerIsANetworkError) {
  std::string address;
  {
    // The server is destroyed at the end of this block, so nothing listens on its port afterwards.
    FakeServer gone;
    address = gone.Address();
  }
  TCurlHttpClient client("test");
  std::string body;
  const THttpResult r = GetToString(client, address + "/x", Short(), body);
  EXPECT_EQ(r.Error, THttpError::kNetwork);
  EXPECT_EQ(r.Message.rfind("The web request failed: ", 0), 0u) << r.Message;
}

TEST(HttpClient, OnlyHttpAndHttpsAreFetchedEvenAfterARedirect) {
  FakeServer server;
  server.Server().Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
    response.set_redirect("file:///etc/passwd");
  });
  TCurlHttpClient client("test");
  for (const std::string url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "/relative", ""}) {
    std::string body;
    const THttpResult r = GetToString(client, url, Short(), body);
    EXPECT_EQ(r.Error, THttpError::kBadAddress) << url;
    EXPECT_EQ(r.Message, "\"" + url + "\" is not an http or https address.");
  }
  // Every refused address failed before sending anything.
  EXPECT_EQ(server.Requests(), 0);
  std::string body;
  // A redirect to a file: address is refused as well, and no body is handed on.
  const THttpResult r = GetToString(client, server.Address() + "/elsewhere", Short(), body);
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(body, "");
}

TEST(HttpClient, AnHttpsServerWhoseCertificateIsNotTrustedIsRefused) {
  TAV_REQUIRE_TOOL(openssl, "openssl");
  TempDir dir;
  const std::string key = (dir / "key.pem").string(), cert = (dir / "cert.pem").string();
  const tav::test::RunResult made = tav::test::RunProgram(
      {openssl, "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
       "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
  ASSERT_EQ(made.status, 0) << made.err;
  httplib::SSLServer server(cert.c_str(), key.c_str());
  ASSERT_TRUE(server.is_valid());
  server.Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secret", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread loop([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  TCurlHttpClient client("test");
  std::string body;
  const THttpResult r =
      GetToString(client, "https://127.0.0.1:" + std::to_string(port) + "/", Short(), body);
  // Stopped and joined before the checks: a joinable std::thread that is destroyed calls
  // std::terminate.
  server.stop();
  loop.join();
  EXPECT_EQ(r.Error, THttpError::kNetwork);
  EXPECT_NE(r.Message.find("certificate"), std::string::npos) << r.Message;
  EXPECT_EQ(body, "");
}

TEST(HttpClient, AReceiverThatRefusesTheBodyEndsTheTransfer) {
  FakeServer server;
  server.Serve("/hello", 200, "hello");
  TCurlHttpClient client("test");
  // /dev/null opened read-only, so every write of the body fails.
  const int fd = ::open("/dev/null", O_RDONLY);
  const THttpResult r = GetToFile(client, server.Address() + "/hello", Short(), fd);
  ::close(fd);
  EXPECT_EQ(r.Error, THttpError::kWrite);
  EXPECT_EQ(r.Message, "The downloaded data could not be written.");
}

TEST(HttpClient, PostAndPutCarryTheirHeadersAndBodyAndKeepAnErrorPageWhenAsked) {
  FakeServer server;
  std::string seenType, seenArg, seenBody, seenMethod;
  auto echo = [&](const httplib::Request& request, httplib::Response& response) {
    seenMethod = request.method;
    seenType = request.get_header_value("Content-Type");
    seenArg = request.get_header_value("Dropbox-API-Arg");
    seenBody = request.body;
    if (request.body == "refuse") {
      response.status = 409;
      response.set_content(R"({"error_summary": "path/conflict/file/.."})", "application/json");
      return;
    }
    response.set_header("Dropbox-API-Result", R"({"name": "a.4MD"})");
    response.set_content("got " + std::to_string(request.body.size()), "text/plain");
  };
  server.Server().Post("/echo", echo);
  server.Server().Put("/echo", echo);
  TCurlHttpClient client("test");

  // A text body, and a body handed over piece by piece (larger than one
  // buffer of the transfer), each with the answer's header returned.
  const std::string big(300000, 'b');
  std::size_t at = 0;
  for (const bool fromSource : {false, true}) {
    THttpRequest request;
    request.Method = "POST";
    request.Url = server.Address() + "/echo";
    request.Headers = {{"Content-Type", "application/octet-stream"},
                       {"Dropbox-API-Arg", R"({"path": "/x"})"}};
    if (fromSource) {
      request.BodySource = [&](char* buffer, std::size_t room) {
        const std::size_t n = std::min(room, big.size() - at);
        std::memcpy(buffer, big.data() + at, n);
        at += n;
        return n;
      };
      // BodySize announces the full length up front, since the source only hands it over piece by
      // piece.
      request.BodySize = static_cast<std::int64_t>(big.size());
    } else {
      request.Body = "hello";
    }
    // Asked for in lower case but looked up below in mixed case, so header names match without
    // regard to case.
    request.WantHeaders = {"dropbox-api-result"};
    std::string body;
    const THttpResult r = SendToString(client, request, Short(), body);
    ASSERT_TRUE(r.Ok()) << r.Message;
    EXPECT_EQ(seenMethod, "POST");
    EXPECT_EQ(seenType, "application/octet-stream");
    EXPECT_EQ(seenArg, R"({"path": "/x"})");
    EXPECT_EQ(seenBody, fromSource ? big : "hello");
    EXPECT_EQ(body, "got " + std::to_string(fromSource ? big.size() : 5));
    EXPECT_EQ(r.Header("Dropbox-API-Result"), R"({"name": "a.4MD"})");
  }

  // PUT, and a POST without a body gets no form type it did not ask for.
  THttpRequest put;
  put.Method = "PUT";
  put.Url = server.Address() + "/echo";
  put.Body = "put body";
  std::string body;
  ASSERT_TRUE(SendToString(client, put, Short(), body).Ok());
  EXPECT_EQ(seenMethod, "PUT");
  EXPECT_EQ(seenBody, "put body");
  THttpRequest empty;
  empty.Method = "POST";
  empty.Url = server.Address() + "/echo";
  ASSERT_TRUE(SendToString(client, empty, Short(), body).Ok());
  // No Content-Type is added to an empty POST.
  EXPECT_EQ(seenType, "");
  EXPECT_EQ(seenBody, "");

  // The error page reaches the caller only when asked for, never the sink.
  THttpRequest refused;
  refused.Method = "POST";
  refused.Url = server.Address() + "/echo";
  refused.Body = "refuse";
  THttpResult r = SendToString(client, refused, Short(), body);
  EXPECT_EQ(r.Error, THttpError::kStatus);
  EXPECT_EQ(r.Status, 409);
  // The error page is kept only when KeepErrorBody is set.
  EXPECT_EQ(r.ErrorBody, "");
  refused.KeepErrorBody = 1000;
  r = SendToString(client, refused, Short(), body);
  EXPECT_EQ(r.Error, THttpError::kStatus);
  EXPECT_EQ(r.ErrorBody, R"({"error_summary": "path/conflict/file/.."})");
  // Even when kept, the page goes into ErrorBody, never into the body string.
  EXPECT_EQ(body, "");
}

TEST(HttpClient, ARequestWithABodyIsNotRedirectedAndABodyThatCannotBeReadEndsIt) {
  FakeServer server;
  int reachedTarget = 0;
  server.Server().Post("/moved", [](const httplib::Request&, httplib::Response& response) {
    // A 307 keeps the method and body; the client must not follow it.
    response.set_redirect("/target", 307);
  });
  server.Server().Post("/target", [&](const httplib::Request&, httplib::Response& response) {
    ++reachedTarget;
    response.set_content("here", "text/plain");
  });
  TCurlHttpClient client("test");
  THttpRequest request;
  request.Method = "POST";
  request.Url = server.Address() + "/moved";
  request.Headers = {{"Authorization", "Bearer secret"}};
  request.Body = "x";
  std::string body;
  THttpResult r = SendToString(client, request, Short(), body);
  EXPECT_EQ(reachedTarget, 0);
  EXPECT_FALSE(r.Ok());

  request.Url = server.Address() + "/target";
  // The source reports failure, and the send ends as kRead.
  request.BodySource = [](char*, std::size_t) { return THttpRequest::kBodySourceFailed; };
  request.BodySize = 100;
  r = SendToString(client, request, Short(), body);
  EXPECT_EQ(r.Error, THttpError::kRead);
  EXPECT_EQ(r.Message, "The data to send could not be read.");

  // DELETE is refused with kBadAddress.
  request.Method = "DELETE";
  r = SendToString(client, request, Short(), body);
  EXPECT_EQ(r.Error, THttpError::kBadAddress);
}

TEST(HttpClient, AddressesAndStatusTexts) {
  EXPECT_EQ(AddressWithPath("https://lichess.org", "/api"), "https://lichess.org/api");
  // Trailing slashes of the base are dropped before the path is added.
  EXPECT_EQ(AddressWithPath("https://lichess.org//", "/api"), "https://lichess.org/api");
  EXPECT_EQ(HttpStatusText(429), "429 Too Many Requests");
  // A status with no known text is given as its number alone.
  EXPECT_EQ(HttpStatusText(599), "599");
}

}  // namespace
}  // namespace tav::online::test
