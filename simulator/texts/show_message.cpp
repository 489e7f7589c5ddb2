/*
 * Shows a string-table message through the message service; an empty `text` takes the table's own
 * text.
 */
#include "show_message.h"

#include "string_table.h"

MessageAnswer showMessage(unsigned id, MessageButtons buttons, const std::string& text) {
  return MessageService::instance().show(id, buttons,
                                         text.empty() ? std::string(strings::text(id)) : text);
}
