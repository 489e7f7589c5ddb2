#pragma once

#include <string>

#include "message_service.h"

// Shows message `id` of the simulator's string table through the message
// service: `text` when given (the table's text with its placeholders
// filled), else the table's text as it stands.
MessageAnswer showMessage(unsigned id, MessageButtons buttons = MessageButtons::kOk,
                          const std::string& text = {});
