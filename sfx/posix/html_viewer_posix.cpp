// The text viewer where there are no windows: native builds of the driver link
// it, but nothing is ever shown.
#include "sfx/html_viewer.hpp"

HtmlViewer StartDialogViewer;

HtmlViewer::~HtmlViewer() = default;

void HtmlViewer::ShowText(void*, const char*) {}

void HtmlViewer::DestroyHtmlWindow() {
  window_ = nullptr;
}
