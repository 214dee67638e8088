/*
 * Lets the user choose a file or a folder, from any thread. TOpenDialog::Execute and
 * SelectDirectory each fill a request and hand it to ShowFileDialog, which takes the current
 * service and runs it on the main thread. The built-in service builds a Qt dialog and runs it
 * modally over the active form. The installed service is shared state behind a mutex, and is held
 * by shared pointer while a chooser is open.
 */
#include "platform/vcl/file_dialogs.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <filesystem>
#include <mutex>

#include "platform/runtime/log.h"
#include "platform/vcl/application.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/file_dialogs_view.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/handler_scope.h"
#include "platform/vcl/main_thread.h"
#include "platform/vcl/view.h"

namespace vcl {

namespace fs = std::filesystem;

const TClassInfo& TOpenDialog::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TOpenDialog>("TOpenDialog", &TComponent::StaticClass())
          .Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName)
          .Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter)
          .Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex)
          .Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir)
          .Property("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle)
          .Build();
  return info;
}

QStringList QtNameFilters(const std::string& filter) {
  QStringList out;
  const QStringList parts = ToQString(filter).split('|');
  // Parts are taken in pairs, so a last description without patterns is dropped, and an empty
  // filter (one empty part) gives an empty list.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    // "Audio|*.wav;*.mp3" becomes "Audio (*.wav *.mp3)". A description that already ends in
    // "(*.wav;*.mp3)" differs by its semicolon, so it gets the spaced list appended as well.
    const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
    QString description = parts[i].trimmed();
    // Qt takes the patterns from the description's last parentheses.
    if (!description.endsWith("(" + patterns + ")")) description += " (" + patterns + ")";
    out << description;
  }
  return out;
}

namespace {

// The nearest folder that exists on the way up from path.
QString existingFolderOf(const std::string& path) {
  // The error code keeps a path that cannot be read from throwing; it merely counts as no folder.
  // With only /home/a present, /home/a/new/x gives /home/a.
  std::error_code ec;
  fs::path p = path.empty() ? fs::current_path(ec) : fs::path(path);
  while (!p.empty() && !fs::is_directory(p, ec)) {
    // The root is its own parent, so the climb would never end there. A relative path with no
    // existing part ends as an empty string instead.
    if (p == p.parent_path()) break;
    p = p.parent_path();
  }
  return ToQString(p.string());
}

QWidget* activeView() {
  TCustomForm* active = Screen->ActiveForm();
  return active ? active->View() : nullptr;
}

// A chooser is shown over the active form but is not its child: the form
// may be freed while the chooser is open (by work its loop runs), and would
// take the chooser with it. Runs it; false when it was not accepted.
bool runOverActiveForm(QDialog& dialog) {
  if (QWidget* over = activeView(); over && over->window()->windowHandle()) {
    // winId() forces the native window into being; before that windowHandle() is null and there is
    // nothing to give the transient parent to.
    dialog.winId();
    dialog.windowHandle()->setTransientParent(over->window()->windowHandle());
  }
  const TModalLoopScope modalLoop;
  // The form under the chooser stays until it is answered.
  const THandlerScope underTheChooser(Screen->ActiveForm());
  // Once modal loops are ending no new one is entered, and the caller sees the same answer as a
  // cancel.
  if (Application->ModalLoopsEnding()) return false;
  return dialog.exec() == QDialog::Accepted;
}

class BuiltInFileDialogs : public TFileDialogService {
 public:
  bool Show(const TFileDialogRequest& r, std::string& chosen) override {
    if (!CanShowDialogs()) {
      rtl::log::info("File dialog \"" + r.Title + "\" (" + r.Filter + ") [cancelled: no desktop]");
      return false;
    }
    if (r.Kind == TFileDialogKind::SelectFolder) {
      // Made without a parent, so this pointer is the dialog's sole owner and frees it on every
      // return.
      std::unique_ptr<QDialog> dialog(NewFolderChooser(r, nullptr));
      if (!runOverActiveForm(*dialog)) return false;
      // The line edit is found by the object name NewFolderChooser gives it; the two must stay the
      // same, or the lookup gives null. A path left blank counts as a cancel.
      chosen = FromQString(dialog->findChild<QLineEdit*>("folder")->text().trimmed());
      return !chosen.empty();
    }
    QFileDialog dialog(nullptr, ToQString(r.Title), ToQString(r.InitialDir));
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList filters = QtNameFilters(r.Filter);
    if (!filters.isEmpty()) {
      dialog.setNameFilters(filters);
      // FilterIndex counts from 1 and the list from 0: with two filters, 2 selects the second,
      // while 0 or 5 falls back to the first.
      dialog.selectNameFilter(filters.value(r.FilterIndex - 1, filters.first()));
    }
    if (!r.FileName.empty()) dialog.selectFile(ToQString(r.FileName));
    if (!runOverActiveForm(dialog) || dialog.selectedFiles().isEmpty()) return false;
    chosen = FromQString(dialog.selectedFiles().first());
    return true;
  }
};

struct FileDialogSlot {
  std::mutex mu;
  std::shared_ptr<TFileDialogService> service;
};

FileDialogSlot& fileDialogSlot() {
  // Allocated once and never deleted, so the slot can still be used while other static objects are
  // destroyed at exit.
  static auto* s = new FileDialogSlot;
  return *s;
}

// Returns a shared owner, so a service replaced while its chooser is open lives until that chooser
// has answered. The lock covers only this lookup, not the time the user takes.
std::shared_ptr<TFileDialogService> currentFileDialogService() {
  static auto builtIn = std::make_shared<BuiltInFileDialogs>();
  auto& s = fileDialogSlot();
  std::lock_guard lock(s.mu);
  return s.service ? s.service : builtIn;
}

}  // namespace

QDialog* NewFolderChooser(const TFileDialogRequest& r, QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(ToQString(r.Title.empty() ? "Select Directory" : r.Title));
  auto* folder = new QLineEdit(ToQString(r.FileName), dialog);
  folder->setObjectName("folder");
  folder->setMinimumWidth(320);
  auto* browse = new QPushButton("Browse...", dialog);
  // The dialog is the connection's context object, so the connection goes with it and the captured
  // pointers are not used afterwards. A cancelled browse gives an empty string and leaves the
  // typed path as it was.
  QObject::connect(browse, &QPushButton::clicked, dialog, [dialog, folder] {
    const QString picked = QFileDialog::getExistingDirectory(
        dialog, dialog->windowTitle(), existingFolderOf(FromQString(folder->text())));
    if (!picked.isEmpty()) folder->setText(picked);
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addWidget(folder);
  row->addWidget(browse);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel("Folder:", dialog));
  layout->addLayout(row);
  layout->addWidget(buttons);
  return dialog;
}

std::shared_ptr<TFileDialogService> SetFileDialogService(
    std::shared_ptr<TFileDialogService> service) {
  auto& s = fileDialogSlot();
  std::lock_guard lock(s.mu);
  // After the swap the parameter holds the previous service, which goes back to the caller, so its
  // destructor does not run under the lock.
  std::swap(s.service, service);
  return service;
}

bool ShowFileDialog(const TFileDialogRequest& request, std::string& chosen) {
  std::shared_ptr<TFileDialogService> service = currentFileDialogService();
  // The service writes to a local string, so one that fills in a path and then answers false does
  // not alter the caller's value.
  std::string answer;
  // A worker waits here while the main thread asks the user.
  const bool ok = RunOnMainThread([&] { return service->Show(request, answer); });
  if (ok) chosen = answer;
  return ok;
}

bool TOpenDialog::Execute() {
  TFileDialogRequest r;
  r.Kind = TFileDialogKind::OpenFile;
  r.Title = title_.empty() ? "Open" : title_;
  r.Filter = filter_;
  r.FilterIndex = filterIndex_;
  r.InitialDir = initialDir_;
  r.FileName = fileName_;
  return ShowFileDialog(r, fileName_);
}

bool SelectDirectory(std::string& directory, TSelectDirOpts options, int) {
  TFileDialogRequest r;
  r.Kind = TFileDialogKind::SelectFolder;
  r.Title = "Select Directory";
  r.InitialDir = directory;
  r.FileName = directory;
  std::string chosen;
  if (!ShowFileDialog(r, chosen) || chosen.empty()) return false;
  std::error_code ec;
  // A path that is not a folder passes through the options in turn: refused without sdAllowCreate,
  // then asked about, then created. With sdAllowCreate but not sdPerformCreate the result is true
  // although the folder still does not exist, and making it is left to the caller.
  if (!fs::is_directory(chosen, ec)) {
    if (!options.Contains(TSelectDirOpt::sdAllowCreate)) {
      MessageDlg("The folder \"" + chosen + "\" does not exist.", TMsgDlgType::mtError,
                 {TMsgDlgBtn::mbOK});
      return false;
    }
    if (options.Contains(TSelectDirOpt::sdPrompt) &&
        MessageDlg("The folder \"" + chosen + "\" does not exist. Do you want to create it?",
                   TMsgDlgType::mtConfirmation, mbYesNo) != mrYes)
      return false;
    if (options.Contains(TSelectDirOpt::sdPerformCreate)) {
      fs::create_directories(chosen, ec);
      // Checked again after creating, so success is reported only when a folder is really there,
      // even if no error was given.
      if (ec || !fs::is_directory(chosen)) {
        MessageDlg("Unable to create the folder \"" + chosen + "\": " +
                       (ec ? ec.message() : std::string("it is not a folder")),
                   TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        return false;
      }
    }
  }
  directory = chosen;
  return true;
}

}  // namespace vcl
