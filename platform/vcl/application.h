#pragma once
// The application object and the screen: the globals `Application` and
// `Screen`, as every form has always reached them.
//
// A program creates its QApplication (or, headless, a QCoreApplication, or
// none at all), then calls Application->Initialize() on that thread, which
// becomes the main thread; then CreateForm for each start-up form and Run.
// Every exception that reaches the message loop, an event handler or a
// timer ends in Application->HandleException: it is logged, then handed to
// OnException, or, with no handler assigned, shown in a message box.

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/vcl/forms.h"

namespace vcl {

class TBitmap;

using TExceptionEvent = std::function<void(TObject* sender, const std::exception& e)>;

class TApplication : public TComponent {
  VCL_CLASS(TApplication)
 public:
  explicit TApplication(TComponent* owner);
  ~TApplication() override;

  // Names the calling thread the main thread, joining Qt's event loop to
  // the message layer when a Qt application object exists. Call once, on
  // the thread of the Qt application object.
  void Initialize();

  // Creates a form (or data module) owned by the application. reference is
  // set before the constructor runs. The first form created becomes the
  // main form.
  template <class T>
  void CreateForm(T*& reference) {
    static_assert(std::is_base_of_v<TComponent, T>);
    // Allocated as a new-expression would, so that Free's delete matches.
    constexpr bool overAligned = alignof(T) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    void* memory = overAligned ? ::operator new (sizeof(T), std::align_val_t{alignof(T)})
                               : ::operator new(sizeof(T));
    reference = static_cast<T*>(memory);
    try {
      new (memory) T(this);
    } catch (...) {
      reference = nullptr;
      if (overAligned)
        ::operator delete (memory, std::align_val_t{alignof(T)});
      else
        ::operator delete(memory);
      throw;
    }
    if constexpr (std::is_base_of_v<TCustomForm, T>) formCreated(reference);
  }

  // Shows the main form (unless ShowMainForm is off) and runs the message
  // loop until Terminate.
  void Run();
  // Ends Run and every modal loop once control returns to them. Any thread.
  void Terminate();
  bool Terminated() const { return terminated_.load(); }
  // Handles every message and event waiting now, then returns.
  void ProcessMessages();
  // Waits for the next message or event and handles it.
  void HandleMessage();

  TCustomForm* MainForm() const { return mainForm_; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool show) { showMainForm_ = show; }
  // Defaults to the program's file name.
  std::string Title() const;
  void SetTitle(const std::string& title);

  // Headless: no widget is ever made and message boxes are written to the
  // log and answered with their default button.
  bool Headless() const { return headless_.load(); }
  void SetHeadless(bool headless) { headless_.store(headless); }

  TExceptionEvent OnException;
  // The handler of every exception that nobody caught: logs it (with where
  // it was caught), then OnException, else ShowException.
  void HandleException(TObject* sender, const std::exception& e, const char* where = nullptr);
  // Call inside a catch block.
  void HandleCurrentException(TObject* sender, const char* where = nullptr);
  // The message of e in a message box with the application's title.
  void ShowException(const std::exception& e);

  // A message box with the platform's flags (MB_OK, MB_ICONERROR...),
  // returning IDOK, IDYES...; see dialogs.h.
  int MessageBox(const std::string& text, const std::string& caption, int flags);

  // Every modal loop (a modal form, a message box) gives up at once, as if
  // cancelled, and so does any that opens afterwards: the program is
  // ending. Main thread.
  void EndModalLoops();
  bool ModalLoopsEnding() const { return modalLoopsEnding_.load(); }
  // Modal loops on the main thread's stack now.
  int ModalLevel() const { return modalLevel_; }
  // Runs work from the message loop once no modal loop is on the stack
  // (at once when none is). Main thread.
  void QueueOutsideModalLoops(std::function<void()> work);

  // Runs inside every modal loop, once it is running, with the modal form:
  // where a test harness drives a dialog. Main thread.
  std::function<void(TCustomForm& form)> ModalStartHook;

 private:
  friend class TCustomForm;
  friend class TModalLoopScope;
  void formCreated(TCustomForm* form);

  std::atomic<bool> terminated_{false};
  std::atomic<bool> headless_{false};
  std::atomic<bool> modalLoopsEnding_{false};
  int modalLevel_ = 0;  // main thread
  TCustomForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  mutable std::mutex titleMutex_;
  std::string title_;
};

// Counts a modal loop for ModalLevel while it runs.
class TModalLoopScope {
 public:
  TModalLoopScope();
  ~TModalLoopScope();
  TModalLoopScope(const TModalLoopScope&) = delete;
  TModalLoopScope& operator=(const TModalLoopScope&) = delete;
};

class TScreen : public TComponent {
  VCL_CLASS(TScreen)
 public:
  explicit TScreen(TComponent* owner);

  int FormCount() const;
  TCustomForm* Forms(int index) const;
  int DataModuleCount() const;
  TDataModule* DataModules(int index) const;
  // The active form and its active control; nullptr when none.
  TCustomForm* ActiveForm() const;
  TWinControl* ActiveControl() const;

  // The application-wide cursor (crHourGlass during long work); any thread.
  TCursor Cursor() const { return cursor_.load(); }
  void SetCursor(TCursor cursor);

  // A cursor of the program's own drawing under a number of its own
  // (crHandPoint and the others below 0 are the desktop's). The picture is
  // copied; its top-left pixel's colour is transparent. Any thread.
  void SetCursorImage(TCursor cursor, const TBitmap& image, TPoint hotSpot);
  // nullptr for a number without a picture; the hot spot with it.
  std::shared_ptr<const TBitmap> CursorImage(TCursor cursor, TPoint& hotSpot) const;

  // The primary screen's size; 1024 x 768 when there is none.
  int Width() const;
  int Height() const;

  // Kept by the forms and data modules themselves.
  bool HasForm(const TCustomForm* form) const;
  void AddForm(TCustomForm* form);
  void RemoveForm(TCustomForm* form);
  void AddDataModule(TDataModule* module);
  void RemoveDataModule(TDataModule* module);
  void SetActiveForm(TCustomForm* form);
  // Visible forms, the most recently activated last.
  std::vector<TCustomForm*> ZOrder() const;
  void MoveToFront(TCustomForm* form);

 private:
  mutable std::mutex mu_;
  std::vector<TCustomForm*> forms_;
  std::vector<TCustomForm*> zOrder_;
  std::vector<TDataModule*> dataModules_;
  TCustomForm* activeForm_ = nullptr;
  std::atomic<TCursor> cursor_{crDefault};
  struct OwnCursor {
    std::shared_ptr<const TBitmap> image;
    TPoint hotSpot;
  };
  std::map<TCursor, OwnCursor> ownCursors_;  // guarded by mu_
};

extern TApplication* Application;
extern TScreen* Screen;

// The system's beep.
void Beep();

}  // namespace vcl
