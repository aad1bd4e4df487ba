#pragma once
// Who and what the program is: its build, the maker's web pages, and whether
// this is a debugging build.
namespace tav {

inline constexpr const char* kProgramTitle = "Tavolin Express";
inline constexpr const char* kBuildNumber = "126";
// Cleared in every build; the debug information window reports it.
inline constexpr bool kDebugBuild = false;

inline constexpr const char* kHelpPageUrl = "https://www.tavolinexpress.com/help";
inline constexpr const char* kVideoPageUrl = "https://www.tavolinexpress.com/videos";
inline constexpr const char* kLogInPageUrl = "https://www.tavolinexpress.com/customers/login";

}  // namespace tav
