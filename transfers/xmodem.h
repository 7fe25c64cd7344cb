// XMODEM (128-byte blocks, arithmetic checksum) as two engines that are fed received bytes
// and the time, and hand back the bytes to send and the text to write on the screen. They
// do no I/O; the driver reads the ring, waits and pumps window messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelmora {

namespace xmodem {
inline constexpr uint8_t SOH = 0x01;
inline constexpr uint8_t EOT = 0x04;
inline constexpr uint8_t ACK = 0x06;
inline constexpr uint8_t NAK = 0x15;
inline constexpr uint8_t CAN = 0x18;
inline constexpr size_t kData = 128;
inline constexpr size_t kBlock = 132;
inline constexpr uint64_t kAnswerMs = 3000;  // for an ACK, a NAK or the next block
inline constexpr uint64_t kGapMs = 50;       // between two bytes of one block
inline constexpr int kMaxRetries = 10;       // resends of one block or of EOT, NAKs for one block
// After a resent block is acknowledged, the answers to its other copies may still be on the
// way: they are dropped until the line has been this quiet.
inline constexpr uint64_t kSettleMs = 500;
// After our side gives up, what the remote still sends is dropped until the line has been
// this quiet (or a key is typed).
inline constexpr uint64_t kLeftoverQuietMs = 1000;
inline constexpr std::string_view kCounterBlank = "                \r";  // 16 spaces
inline constexpr std::string_view kTimeout = "** timeout error **";
}  // namespace xmodem

// What one step of an engine asks of the driver, in this order: drop what waits in the
// receive ring, send, write on the screen. dropLeftovers: our side gave up (and sent CAN CAN);
// the remote's leftover bytes are not to be shown.
struct XmodemOutput {
    bool discardInput = false;
    bool dropLeftovers = false;
    std::string send;
    std::string screen;
    void Clear() {
        discardInput = false;
        dropLeftovers = false;
        send.clear();
        screen.clear();
    }
};

enum class XmodemResult { Running, Done, TimedOut, Cancelled, Quiet };

// The checksum block for up to 128 bytes of data (the rest NUL).
std::string XmodemBlock(uint8_t number, std::string_view data);

// The upload: the remote receives. Start, wait for the ACK of the CAN, then the driver asks
// for the file and hands over its text; the remote's command is issued again and blocks go
// out one at a time, each resent on NAK up to ten times, and one answer is taken per block
// sent. The upload has ended well only when the EOT is acknowledged.
class XmodemUpload {
  public:
    enum class Phase { AwaitCanAck, NeedFile, AwaitNak, AwaitAck, Settle, AwaitEotAck, Finished };

    void Start(uint64_t now, XmodemOutput& out);
    // The chosen file's text (lines joined by CR LF), or nothing when the dialog was
    // cancelled. The text is normalised and padded here.
    void FileChosen(bool chosen, std::string text, uint64_t now, XmodemOutput& out);
    void Feed(uint8_t b, uint64_t now, XmodemOutput& out);
    // Ends the transfer when its wait has run out.
    void Tick(uint64_t now, XmodemOutput& out);
    // Ctrl+C: no further block; CAN CAN instead of EOT.
    void Cancel() { cancel_ = true; }
    // Our side ends the transfer now (the reset, the link lost): CAN CAN, unless nothing has
    // started on the remote yet.
    void GiveUp(XmodemOutput& out);

    Phase phase() const { return phase_; }
    XmodemResult Result() const { return result_; }
    bool Finished() const { return phase_ == Phase::Finished; }
    // When the current wait runs out (its start plus its length); 0 while no wait runs.
    uint64_t Deadline() const;
    size_t BytesLeft() const { return data_.size() - sent_; }

  private:
    void SendNext(uint64_t now, XmodemOutput& out);
    void SendBlock(uint64_t now, XmodemOutput& out);
    void SendEot(uint64_t now, XmodemOutput& out);
    void Finish(XmodemResult r, XmodemOutput& out);

    Phase phase_ = Phase::Finished;
    XmodemResult result_ = XmodemResult::Running;
    std::string data_;
    size_t sent_ = 0;  // bytes of data_ in acknowledged or in-flight blocks
    uint8_t block_ = 0;
    int resends_ = 0;  // of the block or the EOT in flight
    std::string current_;
    uint64_t waitStart_ = 0;  // start of the wait; in Settle, the last answer
    uint64_t settleStart_ = 0;
    bool cancel_ = false;
    bool lastWasCan_ = false;
};

// The download: the remote sends. A checked receiver: a block with a bad complement or
// checksum is refused with NAK, a repeat of the last block is acknowledged and dropped, any
// other block number cancels. A first EOT is answered with NAK (it may be line noise); the
// file ends on a repeated EOT, or when nothing at all follows that NAK.
class XmodemDownload {
  public:
    void Start(uint64_t now, XmodemOutput& out);
    void Feed(uint8_t b, uint64_t now, XmodemOutput& out);
    void Tick(uint64_t now, XmodemOutput& out);
    // Ctrl+C: the next complete block is answered with CAN CAN and dropped.
    void Cancel() { cancel_ = true; }
    // Our side ends the transfer now (the reset, the link lost): CAN CAN.
    void GiveUp(XmodemOutput& out);

    XmodemResult Result() const { return result_; }
    bool Finished() const { return result_ != XmodemResult::Running; }
    uint64_t Deadline() const;
    // What was received: the blocks accepted, in order.
    const std::string& Data() const { return data_; }
    size_t BlocksAccepted() const { return accepted_; }
    // After Done: the data without its trailing NULs, ending in CR LF.
    std::string FileText() const;

  private:
    void EndOfBlock(XmodemOutput& out);
    void EndOfFile(XmodemOutput& out);
    void Fail(XmodemOutput& out);

    XmodemResult result_ = XmodemResult::Running;
    std::string data_;
    uint8_t block_[xmodem::kBlock] = {};
    size_t got_ = 0;  // bytes of the block so far; 0 while waiting for SOH or EOT
    uint8_t expected_ = 1;
    size_t accepted_ = 0;
    int naks_ = 0;       // refusals of the block awaited; above 0 its resend is owed
    uint64_t last_ = 0;  // time of the last byte, or of the start
    bool cancel_ = false;
    bool eotPending_ = false;  // an EOT answered with NAK, waiting for its repeat
    bool lastWasCan_ = false;
};

}  // namespace pelmora
