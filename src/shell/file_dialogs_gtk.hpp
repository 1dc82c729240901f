// The GTK file dialogs behind "choose_show_path", shown without a nested main loop.
#pragma once

#include "app/file_dialogs.hpp"

typedef struct _GtkWindow GtkWindow;

namespace tembrin {

class GtkFileDialogs final : public FileDialogs {
 public:
  // The dialogs are modal to the window once it exists (and until it is destroyed). On the
  // main context.
  void set_parent(GtkWindow* parent);

  // Callable from any thread: the dialog is shown on the main context and `done` runs there
  // when it closes.
  void choose(FileDialogRequest request, FileDialogDone done) override;

 private:
  GtkWindow* parent_ = nullptr;
};

}  // namespace tembrin
