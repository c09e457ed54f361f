/* The least any client on this engine can be: one GtkWindow holding one WebKitWebView with the
 * default settings and the default web context, loading the address given on the command line.
 * It ends when its window is closed. ./dev bench measures the client against it.
 *
 * The one thing it adds to the bare minimum is the window's size, the client's own 1360 x 860:
 * the engine's work to lay out and paint a page grows with the area it covers, and both programs
 * must show the page the same way for their figures to be compared. */

#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s ADDRESS\n", argv[0]);
    return 2;
  }
  gtk_init(&argc, &argv);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 860);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

  GtkWidget *view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);

  gtk_main();
  return 0;
}
