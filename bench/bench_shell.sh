#!/usr/bin/env bash
# Start-up of tavolin to a drawn main window (the splash stands beside it
# and does not delay it), headless, against a bare Qt 6 window built here
# as the peer: the same measure from process start to the first paint.
set -euo pipefail
build=${1:-build/release}
build=$(cd "$build" && pwd)
tavolin=$build/src/shell/view/tavolin
runs=7
goal_ms=1000
[ -x "$tavolin" ] || { echo "missing $tavolin (build first)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# The first two starts show the new-folder and welcome messages; after them
# the program starts straight to its main window, as it does for a user.
"$tavolin" --screenshot "$work/first.png" >/dev/null 2>&1
sed -i 's/^ShowWelcomeMessage=1/ShowWelcomeMessage=0/' "$XDG_CONFIG_HOME/tavolin/TavolinPrefs126.INI"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

ours=$(for _ in $(seq $runs); do
  "$tavolin" --screenshot "$work/shot.png" --startup-time 2>/dev/null |
    sed -n 's/^main window drawn after \([0-9]*\) ms$/\1/p'
done | median)
echo "tavolin start to drawn main window: ${ours} ms (median of $runs, goal < ${goal_ms} ms)"

# The peer: a bare QMainWindow that reports its first paint the same way.
peer=$work/bare_qt_window
cat >"$work/bare.cpp" <<'CPP'
#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>
static double SinceStart() {
  std::ifstream in("/proc/self/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  std::istringstream rest(s.substr(s.rfind(')') + 2));
  std::string f;
  for (int i = 3; i < 22; ++i) rest >> f;
  unsigned long long ticks = 0;
  rest >> ticks;
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6 - ticks * 1000.0 / sysconf(_SC_CLK_TCK);
}
class W : public QMainWindow {
 protected:
  void paintEvent(QPaintEvent* e) override {
    QMainWindow::paintEvent(e);
    QTimer::singleShot(0, [] { std::printf("%.0f\n", SinceStart()); QApplication::quit(); });
  }
};
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  W w;
  w.resize(543, 311);
  w.show();
  return app.exec();
}
CPP
if g++ -std=c++17 -O2 -fPIC "$work/bare.cpp" -o "$peer" $(pkg-config --cflags --libs Qt6Widgets) 2>/dev/null; then
  theirs=$(for _ in $(seq $runs); do "$peer" 2>/dev/null; done | median)
  echo "bare Qt 6 window start to first paint: ${theirs} ms (median of $runs)"
  awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio tavolin / bare Qt window: %.2f\n", a / b }'
else
  echo "no C++ compiler or Qt 6 development files: no peer figure"
fi
if [ "$ours" -lt "$goal_ms" ]; then
  echo "goal (drawn main window under ${goal_ms} ms): met"
else
  echo "goal (drawn main window under ${goal_ms} ms): NOT met"
fi
