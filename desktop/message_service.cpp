/*
 * Holds the process-wide service pointer, which starts at a file-local service that prints to
 * standard error, and implements the recording service. install swaps the pointer, and
 * ScopedMessageService puts back whatever install returned. The pointer is a plain global with no
 * lock.
 */
#include "message_service.h"

#include <cstdio>

namespace {

class StderrMessageService : public MessageService {
 public:
  MessageAnswer show(unsigned, MessageButtons buttons, const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    switch (buttons) {
      case MessageButtons::kYesNo:
      case MessageButtons::kYesNoCancel:
        return MessageAnswer::kYes;
      case MessageButtons::kSaveElsewhereDiscardCancel:
        return MessageAnswer::kCancel;
      case MessageButtons::kOk:
      case MessageButtons::kOkCancel:
        break;
    }
    return MessageAnswer::kOk;
  }
};

StderrMessageService g_default_service;
MessageService* g_service = &g_default_service;

}  // namespace

MessageService& MessageService::instance() { return *g_service; }

MessageService* MessageService::install(MessageService* service) {
  // The default is reported as null, which install maps back to the default, so a guard installed
  // over the default restores it.
  MessageService* previous = g_service == &g_default_service ? nullptr : g_service;
  g_service = service ? service : &g_default_service;
  return previous;
}

MessageAnswer RecordingMessageService::show(unsigned id, MessageButtons buttons,
                                            const std::string& text) {
  shown.push_back({id, buttons, text});
  // Each message is recorded before it is answered; once the scripted answers run out, every later
  // message gets fallback.
  if (answers.empty()) return fallback;
  const MessageAnswer answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}

std::vector<unsigned> RecordingMessageService::ids() const {
  std::vector<unsigned> result;
  for (const Shown& s : shown) result.push_back(s.id);
  return result;
}
