#pragma once
// A re-entry guard or state flag set for the length of a scope (also when
// an exception leaves it).
namespace tav {

class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : fFlag(flag) { fFlag = true; }
  ~TFlagScope() { fFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& fFlag;
};

}  // namespace tav
