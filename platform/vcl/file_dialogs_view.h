#pragma once
// The Qt side of the file and folder choosers (file_dialogs.h), for the
// built-in service and for tests that render them.

#include <QDialog>
#include <QStringList>
#include <string>

#include "platform/vcl/file_dialogs.h"

namespace vcl {

// A filter "Wave files (*.wav)|*.wav|All files (*.*)|*.*" as QFileDialog
// name filters, "Wave files (*.wav)" and "All files (*.*)".
QStringList QtNameFilters(const std::string& filter);

// The folder chooser: the folder as a path that may be typed (a folder that
// does not exist yet included) or picked with "Browse...", OK and Cancel.
// The path typed is the line edit named "folder".
QDialog* NewFolderChooser(const TFileDialogRequest& request, QWidget* parent);

}  // namespace vcl
