#pragma once

#include <QFileDialog>

// The project file dialog. Saving refuses a read-only file (one that this
// user cannot write, or whose owner may not write it) as soon as the user
// picks it, with the message that says why, and stays open for another
// choice: the question whether to replace the file is asked only of a file
// that can be replaced.
class ProjectFileDialog : public QFileDialog {
 public:
  ProjectFileDialog(QWidget* parent, bool open);

  void accept() override;

 private:
  bool refusesReadOnlyChoice();
};
