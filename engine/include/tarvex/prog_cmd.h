#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/communication.h"
#include "tarvex/online_commands.h"

class CElemForcer;
class CElemReader;
class CExecEnv;
class CExecUCode;
class CPLCElems;
struct stPLCFlash;

// The handler of the programming tool's online commands. The frame layer
// hands it every request it accepts and every acknowledgement that
// continues a multi-frame exchange; it keeps the command of the exchange in
// progress, runs it and builds the reply. Long requests and replies travel
// as several frames: blocks are downloaded and uploaded, the monitor list is
// set and its values read, forces are listed and changed.
//
// It also keeps the values of the retentive element ranges (record 1 of the
// system block) in the retained-element area of the program image, so that
// they outlive a STOP-to-RUN change and, through the project file, the
// engine itself.
//
// Everything runs on the engine's worker thread: the commands between two
// scans, inside the poll of the frame layer, and the monitor capture at a
// subroutine's return inside the scan.
class CProgCmd {
 public:
  // Data bytes of each packet of a multi-frame reply.
  static constexpr std::size_t kPacketBytes = 240;
  static constexpr std::size_t kMonitorBytes = 4096;
  static constexpr std::size_t kPasswordChars = 8;
  static constexpr unsigned kPasswords = 3;

  // One of the controller's three passwords. Only password 1's upload lock
  // means anything.
  struct Password {
    std::uint8_t length = kPasswordChars;
    std::uint8_t upload_lock = 0;
    std::array<std::uint8_t, kPasswordChars> chars{};
  };

  CProgCmd();
  virtual ~CProgCmd();
  CProgCmd(const CProgCmd&) = delete;
  CProgCmd& operator=(const CProgCmd&) = delete;

  // Takes the engine and the objects it works on, and sizes the transfer
  // buffer for the largest block of the program image. Called once by
  // Initialize.
  void init(CExecUCode* engine);

  // The frame handler given to the frame layer: runs handle_frame on the
  // handler of the engine whose worker polls the link on this thread.
  static S_FRAME_SHEET* on_frame(S_FRAME_SHEET* frame);
  // While one exists, on_frame on this thread reaches `handler`.
  class Serving {
   public:
    explicit Serving(CProgCmd& handler);
    ~Serving();
    Serving(const Serving&) = delete;
    Serving& operator=(const Serving&) = delete;

   private:
    CProgCmd* previous_;
  };

  // A frame of sequence 0 or 0xFF starts an exchange with its own code; any
  // other continues the exchange in progress. Returns the reply, or null.
  S_FRAME_SHEET* handle_frame(S_FRAME_SHEET* frame);
  // Runs the command of a request code: its handler result.
  std::uint8_t dispatch_command(std::uint8_t code);

  // The monitor may capture once in every scan; the engine arms it right
  // after its first force pass.
  void arm_monitor() { monitor_armed_ = true; }
  // A subroutine returns: when it is the monitored one, the monitor
  // captures there, with that subroutine's local elements.
  std::uint8_t monitor_on_pou_exit(unsigned short pou);
  // The capture, as taken in the program unit `pou`: 0x33 (also when this
  // scan's capture is already taken), 0x34 when the list cannot be read.
  std::uint8_t read_monitor(unsigned short pou);

  // Sets the controller's clock to year, month, day, hour, minute, second:
  // 0 when taken, 0x17 when refused (also reported in SM193 and by the
  // clock error bit).
  std::uint8_t set_clock(const unsigned short* date_time);
  // Each password becomes eight zero characters; uploads are unlocked.
  void reset_passwords();

  // Writes the values of the retentive ranges into the area; returns the
  // area's length, end mark included (0 when the area cannot hold even an
  // empty save). What does not fit is left out.
  std::uint32_t save_retained();
  // Copies the saved values back into the elements they came from, by the
  // ranges of the current system block. An area that holds nothing, or whose
  // end mark would lie outside it, restores nothing.
  void restore_retained();
  // The clear-retained command: the area is emptied and saved again from the
  // current values (after the D initial values when the options ask for
  // them), and the controller stops.
  std::uint8_t clear_retained_area();

 private:
  using Command = std::uint8_t (CProgCmd::*)();
  using ListAction = std::uint8_t (CProgCmd::*)(const std::uint8_t* list, std::size_t length);

  // The reply frame of a handler result.
  S_FRAME_SHEET* build_reply(std::uint8_t result);
  bool is_opening() const;
  bool is_closing() const;

  // Multi-frame replies: the opening request puts the whole reply into the
  // transfer buffer, then every call sends the next packet.
  void start_reply(std::size_t length);
  std::uint8_t send_reply_packets();
  // Runs `build` on the opening request (it answers 0 after filling the
  // transfer buffer and start_reply, else its refusal), then sends a packet.
  std::uint8_t reply_in_packets(Command build);

  // Multi-frame requests: the data frames are appended to `dest` until the
  // closing frame hands what was collected to `act`.
  std::uint8_t collect_packets(std::uint8_t* dest, std::size_t capacity, ListAction act);
  std::uint8_t download_block();
  std::uint8_t store_download();

  // Commands, in code order.
  std::uint8_t cmd_read_d();
  std::uint8_t build_read_d();
  std::uint8_t cmd_set_monitor();
  std::uint8_t take_monitor_list(const std::uint8_t* list, std::size_t length);
  std::uint8_t cmd_read_monitor();
  std::uint8_t build_monitor_reply();
  std::uint8_t cmd_list_forces();
  std::uint8_t list_forces();
  std::uint8_t cmd_clear_forces();
  std::uint8_t cmd_clear_elements();
  std::uint8_t restore_default(std::uint16_t type);
  std::uint8_t cmd_factory_reset();
  std::uint8_t cmd_run();
  std::uint8_t cmd_stop();
  std::uint8_t change_password(unsigned index);
  std::uint8_t check_password(unsigned index);
  std::uint8_t cmd_upload();
  std::uint8_t build_upload();
  std::uint8_t cmd_read_clock();
  std::uint8_t cmd_set_clock();
  std::uint8_t cmd_echo();
  std::uint8_t cmd_plc_info();
  std::uint8_t block_id(unsigned buffer);
  std::uint8_t cmd_read_run();
  std::uint8_t add_forces(const std::uint8_t* list, std::size_t length);
  std::uint8_t remove_forces(const std::uint8_t* list, std::size_t length);
  std::uint8_t write_items(const std::uint8_t* list, std::size_t length);
  std::uint8_t cmd_project_changed();
  std::uint8_t cmd_clear_errors();
  std::uint8_t cmd_memory();
  std::uint8_t set_upload_lock(std::uint8_t locked);
  std::uint8_t single_frame(ListAction act);
  void post_to_host(unsigned message);

  // Reads one monitor item of a known form into the reader.
  std::uint8_t read_monitor_item(const std::uint8_t* item);

  // The block of a flash type the programming tool uploads: the stored one
  // when it is whole, else the model's default; null when neither exists.
  const std::uint8_t* upload_source(std::uint16_t type, std::uint32_t& length) const;

  // Gates the monitor: false from the opening frame of a collected transfer
  // (download, monitor list, force or write list) to its closing frame.
  bool transfer_complete_ = false;
  bool monitor_armed_ = false;
  // The command whose collected transfer or download has had its opening
  // frame and not yet its closing one (0 for none); data and closing frames
  // outside such a transfer are refused.
  std::uint8_t open_transfer_ = 0;

  CCommunication* comm_ = nullptr;
  CExecUCode* engine_ = nullptr;
  CPLCElems* elems_ = nullptr;
  CExecEnv* env_ = nullptr;
  std::unique_ptr<CElemReader> reader_;
  CElemForcer* forcer_ = nullptr;
  stPLCFlash* flash_ = nullptr;

  std::uint8_t current_cmd_ = 0;
  S_FRAME_SHEET* request_ = nullptr;
  S_FRAME_SHEET reply_{};
  std::array<std::uint8_t, 256> reply_data_{};

  // Collects downloads and force and write lists, and holds every
  // multi-frame reply while it is sent.
  std::vector<std::uint8_t> xfer_buf_;
  // The next byte to collect or to send, and the end of the destination
  // being collected into.
  std::uint8_t* xfer_ptr_ = nullptr;
  std::uint8_t* xfer_begin_ = nullptr;
  std::uint8_t* xfer_end_ = nullptr;
  std::uint16_t reply_len_ = 0;
  std::uint16_t packets_left_ = 0;  // the closing frame included
  std::uint16_t last_packet_ = 0;

  std::array<Password, kPasswords> passwords_{};

  // The monitor list as received: POU id, item count, items.
  std::array<std::uint8_t, kMonitorBytes> monitor_request_{};
  std::size_t monitor_request_len_ = 0;
  // The last capture: record count, then one value record per item; before
  // the first, a capture of no records.
  std::array<std::uint8_t, kMonitorBytes> monitor_reply_{};
  std::uint16_t monitor_reply_len_ = 1;

  std::uint32_t download_capacity_ = 0;
  std::uint32_t download_received_ = 0;
};
