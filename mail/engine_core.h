#pragma once
// What the MIME engine keeps of a component core: the code and text of the
// last failure. It needs no socket window and its events go nowhere, so it
// carries only this much until it can sit on the runtime's core object.

namespace mail {

class EngineCore {
 public:
  // Code of the last failure of a part extraction (other operations return
  // theirs).
  int ErrorCode() const { return errorCode_; }
  // Text of the last failure; nullptr when there is none.
  const char* ErrorText() const { return errorText_; }

 protected:
  void SetErrorCode(int code) { errorCode_ = code; }
  void SetErrorText(const char* text) { errorText_ = text; }
  void ClearErrorText() { errorText_ = nullptr; }

 private:
  int errorCode_ = 0;
  const char* errorText_ = nullptr;
};

}  // namespace mail
