#pragma once
// The window settings that each ebook keeps in its own file
// (table tEbookPreferences106, one row).
#include <cstdint>

namespace tav {

// WindowState values.
constexpr int kWindowStateNormal = 0;
constexpr int kWindowStateMinimized = 1;
constexpr int kWindowStateMaximized = 2;

// The platform code every save writes; rows saved with code 1 open with a
// window height 38 larger.
constexpr std::int32_t kThisPlatform = 2;

struct TEbookPreferencesRecord {
  bool ReadOnly = false;
  bool UsingSafetyMode = false;
  bool PlayMultimediaAutomatically = false;
  bool WhiteAtBottom = true;
  int WindowState = kWindowStateNormal;
  std::int32_t NormalWindowLeft = 5;
  std::int32_t NormalWindowTop = 5;
  std::int32_t NormalWindowWidth = 1111;
  std::int32_t NormalWindowHeight = 682;
  float NormalLeftPanelWidth = 473;
  float NormalBottomPanelHeight = 413;
  float NormalPastMovesPanelHeight = 130;
  float NormalCommentPanelHeight = 135;
  float NormalEngineRightPanelWidth = 276;
  float NormalEnginePanelHeight = 102;
  float FullScreenLeftPanelWidth = 473;
  float FullScreenBottomPanelHeight = 413;
  float FullScreenPastMovesPanelHeight = 130;
  float FullScreenCommentPanelHeight = 135;
  float FullScreenEngineRightPanelWidth = 276;
  float FullScreenEnginePanelHeight = 102;
  std::int32_t LastPlatformToOpenThisDatabase = kThisPlatform;

  friend bool operator==(const TEbookPreferencesRecord&, const TEbookPreferencesRecord&) = default;
};

}  // namespace tav
