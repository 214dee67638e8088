#pragma once
// Choosing a file (TOpenDialog) or a folder (SelectDirectory).
//
// Like the message boxes, every chooser goes through one replaceable
// service: the built-in one shows a Qt dialog on a desktop and, in a
// headless run (no display, the offscreen platform), logs the request and
// answers as if the user had cancelled. Tests install a service of scripted
// answers (vcl_testing::GuiTest::ExpectFileDialog). A chooser asked for by
// another thread is shown by the main thread while that thread waits.

#include <memory>
#include <string>

#include "platform/vcl/core/class_builder.h"
#include "platform/vcl/core/component.h"
#include "platform/vcl/core/sets.h"

namespace vcl {

enum class TFileDialogKind { OpenFile, SelectFolder };

// One chooser as the service sees it.
struct TFileDialogRequest {
  TFileDialogKind Kind = TFileDialogKind::OpenFile;
  std::string Title;
  // "Wave files (*.wav)|*.wav|All files (*.*)|*.*": description and
  // patterns (separated by ";") in pairs; empty offers every file.
  std::string Filter;
  int FilterIndex = 1;     // the pair shown first, from 1
  std::string InitialDir;  // where the chooser opens
  std::string FileName;    // the choice it opens with (a file or a folder)
};

class TFileDialogService {
 public:
  virtual ~TFileDialogService() = default;
  // Runs on the main thread; true with the chosen path, false when the
  // user cancelled.
  virtual bool Show(const TFileDialogRequest& request, std::string& chosen) = 0;
};

// Replaces the service (nullptr: the built-in one) and returns the previous
// one (nullptr when it was the built-in one).
std::shared_ptr<TFileDialogService> SetFileDialogService(
    std::shared_ptr<TFileDialogService> service);

// Shows a chooser through the service; any thread.
bool ShowFileDialog(const TFileDialogRequest& request, std::string& chosen);

// The file chooser a form places: set Filter (and FileName to start from),
// Execute, read FileName.
class TOpenDialog : public TComponent {
  VCL_CLASS(TOpenDialog)
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

  const std::string& Filter() const { return filter_; }
  void SetFilter(const std::string& v) { filter_ = v; }
  int FilterIndex() const { return filterIndex_; }
  void SetFilterIndex(int v) { filterIndex_ = v; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& v) { fileName_ = v; }
  const std::string& InitialDir() const { return initialDir_; }
  void SetInitialDir(const std::string& v) { initialDir_ = v; }
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& v) { title_ = v; }

  // True when a file was chosen (then in FileName); false when cancelled,
  // FileName unchanged.
  bool Execute();

 private:
  std::string filter_, fileName_, initialDir_, title_;
  int filterIndex_ = 1;
};

enum class TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
VCL_ENUM(TSelectDirOpt, "sdAllowCreate", "sdPerformCreate", "sdPrompt")
using TSelectDirOpts = TSet<TSelectDirOpt>;

// The folder chooser, opening at directory. With sdAllowCreate a folder
// that does not exist may be chosen; sdPrompt then asks (Yes/No) whether to
// create it, and sdPerformCreate creates it (with its parents). True with
// the chosen folder in directory; false (directory unchanged) when the user
// cancelled, said No, or the folder could not be made (an error box says
// why).
bool SelectDirectory(std::string& directory, TSelectDirOpts options, int helpContext = 0);

}  // namespace vcl
