// Native file choosers answered through their response signal.
#include "shell/file_dialogs_gtk.hpp"

#include <gtk/gtk.h>

#include "shell/main_context.hpp"

namespace tembrin {

namespace {
using Done = FileDialogDone;

// Shows a native chooser without blocking and hands its outcome to a callback. choose posts the
// work to the main context, builds the dialog and connects on_response with a heap copy of the
// callback; on_response later turns the answer into a path, or none on cancel, and frees both. The
// response must therefore be handled only once per dialog.
void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* done = static_cast<Done*>(data);
  std::optional<std::filesystem::path> path;
  if (response == GTK_RESPONSE_ACCEPT) {
    // A choice that is not a local file has no file name and counts as none.
    if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      path = name;
      g_free(name);
    }
  }
  // The callback is moved out and the dialog released first, so nothing of this dialog is left to
  // clean up once the callback runs.
  Done callback = std::move(*done);
  delete done;
  g_object_unref(dialog);
  if (callback) callback(std::move(path));
}
}  // namespace

// GLib sets parent_ to null when the window is destroyed. It keeps the address of that member, so
// this object must not move or end before the window.
void GtkFileDialogs::set_parent(GtkWindow* parent) {
  parent_ = parent;
  // A dialog asked for as the window closes opens without a parent.
  if (parent_) g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

void GtkFileDialogs::choose(FileDialogRequest request, Done done) {
  post_to_main([this, request = std::move(request), done = std::move(done)]() mutable {
    const bool save = request.save;
    // The caller owns this reference, as no window holds a native dialog; on_response drops it.
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, parent_, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
        save ? "Enregistrer" : "Ouvrir", "Annuler");
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    // An extension is given without its dot: "json" becomes "*.json".
    const std::string pattern = "*." + request.filter_extension;
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // takes the filter
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
      if (!request.proposed_name.empty()) {
        gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), request.proposed_name.c_str());
      }
    }
    if (request.start_folder) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), request.start_folder->c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Done(std::move(done)));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
}

}  // namespace tembrin
