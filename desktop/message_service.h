#pragma once

#include <string>
#include <vector>

// Every message box of a desktop program goes through one MessageService:
// the program installs one that shows boxes, tests install the recorder,
// which answers from a script and never opens a window.
// kSaveElsewhereDiscardCancel asks after a failed save at close: "另存为"
// answers kYes, "不保存" kNo, "取消" kCancel.
enum class MessageButtons { kOk, kYesNo, kYesNoCancel, kOkCancel, kSaveElsewhereDiscardCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo };

class MessageService {
 public:
  virtual ~MessageService() = default;
  // Shows message `id` as `text`, the finished text the program made of it
  // (the service knows no program's texts).
  virtual MessageAnswer show(unsigned id, MessageButtons buttons, const std::string& text) = 0;

  // The service in use; never null (until one is installed, messages go to
  // standard error and are answered with the first button, except that a
  // failed save at close is answered Cancel: nothing is dropped unasked).
  static MessageService& instance();
  // Installs `service` (borrowed) and returns the one it replaces; null
  // restores the default.
  static MessageService* install(MessageService* service);
};

// Records every message and answers from a queue (then with `fallback`).
class RecordingMessageService : public MessageService {
 public:
  struct Shown {
    unsigned id;
    MessageButtons buttons;
    std::string text;
  };

  MessageAnswer show(unsigned id, MessageButtons buttons, const std::string& text) override;

  std::vector<Shown> shown;
  std::vector<MessageAnswer> answers;  // taken from the front
  MessageAnswer fallback = MessageAnswer::kOk;

  // The ids shown so far, in order.
  std::vector<unsigned> ids() const;
};

// Installs a service for the lifetime of the guard.
class ScopedMessageService {
 public:
  explicit ScopedMessageService(MessageService& service)
      : previous_(MessageService::install(&service)) {}
  ~ScopedMessageService() { MessageService::install(previous_); }
  ScopedMessageService(const ScopedMessageService&) = delete;
  ScopedMessageService& operator=(const ScopedMessageService&) = delete;

 private:
  MessageService* previous_;
};
