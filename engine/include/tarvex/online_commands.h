#pragma once

#include <cstdint>

// The programming tool's online commands, by the request code it sends, and
// the results of the engine's command handler. Codes 0x40 to 0x88 that are
// not named here are reserved: the controller refuses them.

// Handler results, each the code of the reply frame it makes (none for 0).
inline constexpr std::uint8_t CMD_END_TRANSFER = 0x05;  // a multi-frame reply is complete
inline constexpr std::uint8_t REPLY_ACK = 0x33;         // accepted
inline constexpr std::uint8_t REPLY_NAK = 0x34;         // refused
// A data frame under the request's own code (never a code on the wire).
inline constexpr std::uint8_t REPLY_DATA = 0xAA;

inline constexpr std::uint8_t CMD_READ_D = 0x46;
inline constexpr std::uint8_t CMD_SET_MONITOR = 0x48;
inline constexpr std::uint8_t CMD_READ_MONITOR = 0x49;
inline constexpr std::uint8_t CMD_LIST_FORCES = 0x4C;
inline constexpr std::uint8_t CMD_CLEAR_FORCES = 0x4D;
inline constexpr std::uint8_t CMD_CLEAR_ELEMENTS = 0x4E;
inline constexpr std::uint8_t CMD_RESTORE_UCODE = 0x50;
inline constexpr std::uint8_t CMD_RESTORE_SYS = 0x51;
inline constexpr std::uint8_t CMD_RESTORE_DB = 0x52;
inline constexpr std::uint8_t CMD_FACTORY_RESET = 0x53;
inline constexpr std::uint8_t CMD_RUN = 0x54;
inline constexpr std::uint8_t CMD_STOP = 0x55;
inline constexpr std::uint8_t CMD_CLEAR_RETAIN = 0x56;
inline constexpr std::uint8_t CMD_CHANGE_PW2 = 0x57;
inline constexpr std::uint8_t CMD_CHECK_PW2 = 0x58;
inline constexpr std::uint8_t CMD_CHANGE_PW1 = 0x59;
inline constexpr std::uint8_t CMD_CHECK_PW1 = 0x5A;
inline constexpr std::uint8_t CMD_CHANGE_PW3 = 0x5B;
inline constexpr std::uint8_t CMD_CHECK_PW3 = 0x5C;
inline constexpr std::uint8_t CMD_DOWNLOAD_UCODE = 0x5D;
inline constexpr std::uint8_t CMD_DOWNLOAD_SYS = 0x5E;
inline constexpr std::uint8_t CMD_DOWNLOAD_DB = 0x5F;
inline constexpr std::uint8_t CMD_DOWNLOAD_POUTABLE = 0x60;
inline constexpr std::uint8_t CMD_DOWNLOAD_GVT = 0x61;
inline constexpr std::uint8_t CMD_DOWNLOAD_DBSRC = 0x62;
inline constexpr std::uint8_t CMD_UPLOAD_UCODE = 0x63;
inline constexpr std::uint8_t CMD_UPLOAD_SYS = 0x64;
inline constexpr std::uint8_t CMD_UPLOAD_DB = 0x65;
inline constexpr std::uint8_t CMD_UPLOAD_POUTABLE = 0x66;
inline constexpr std::uint8_t CMD_UPLOAD_GVT = 0x67;
inline constexpr std::uint8_t CMD_UPLOAD_DBSRC = 0x68;
inline constexpr std::uint8_t CMD_READ_CLOCK = 0x6A;
inline constexpr std::uint8_t CMD_SET_CLOCK = 0x6B;
inline constexpr std::uint8_t CMD_ECHO = 0x6D;
inline constexpr std::uint8_t CMD_NOOP_6E = 0x6E;
inline constexpr std::uint8_t CMD_PLC_INFO = 0x74;
inline constexpr std::uint8_t CMD_UCODE_ID = 0x75;
inline constexpr std::uint8_t CMD_SYS_ID = 0x76;
inline constexpr std::uint8_t CMD_DB_ID = 0x77;
inline constexpr std::uint8_t CMD_READ_RUN = 0x78;
// The force and write lists come as several frames or, when short, as one.
inline constexpr std::uint8_t CMD_ADD_FORCES = 0x79;
inline constexpr std::uint8_t CMD_REMOVE_FORCES = 0x7A;
inline constexpr std::uint8_t CMD_WRITE_ITEMS = 0x7C;
inline constexpr std::uint8_t CMD_ADD_FORCES_SINGLE = 0x7D;
inline constexpr std::uint8_t CMD_REMOVE_FORCES_SINGLE = 0x7E;
inline constexpr std::uint8_t CMD_WRITE_ITEMS_SINGLE = 0x80;
inline constexpr std::uint8_t CMD_PROJECT_CHANGED = 0x81;
inline constexpr std::uint8_t CMD_NOOP_82 = 0x82;
inline constexpr std::uint8_t CMD_NOOP_83 = 0x83;
inline constexpr std::uint8_t CMD_CLEAR_ERRORS = 0x84;
inline constexpr std::uint8_t CMD_READ_MEMORY = 0x85;
inline constexpr std::uint8_t CMD_WRITE_MEMORY = 0x86;
inline constexpr std::uint8_t CMD_LOCK_UPLOAD = 0x87;
inline constexpr std::uint8_t CMD_UNLOCK_UPLOAD = 0x88;
