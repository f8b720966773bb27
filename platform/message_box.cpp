#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

namespace {

int stderr_provider(void*, char const* text, char const* caption, int) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  return 0;  // the default button: "OK", or "No" for a question
}

std::mutex provider_mutex;  // guards the pair below, never held while a box is shown
message_box_provider current_provider = stderr_provider;
void* current_context = nullptr;

}  // namespace

void set_message_box_provider(message_box_provider provider, void* context) {
  std::lock_guard<std::mutex> guard(provider_mutex);
  current_provider = provider ? provider : stderr_provider;
  current_context = provider ? context : nullptr;
}

int MessageBoxA(void*, char const* text, char const* caption, int type) {
  message_box_provider provider;
  void* context;
  {
    std::lock_guard<std::mutex> guard(provider_mutex);
    provider = current_provider;
    context = current_context;
  }
  int answer = provider(context, text, caption, type);
  return (type == MB_YESNO_QUESTION && answer == 1) ? 1 : 0;
}
