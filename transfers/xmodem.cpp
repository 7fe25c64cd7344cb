#include "transfers/xmodem.h"

#include <algorithm>

#include "transfers/normalise_text.h"

namespace pelmora {

using namespace xmodem;

namespace {
constexpr std::string_view kWait = "  wait...\r";
constexpr std::string_view kRemoteReceive = "XMODEM RECEIVE\r";
constexpr std::string_view kCanCan = "\x18\x18";  // how our side gives up

uint8_t Checksum(const uint8_t* data) {
    unsigned sum = 0;
    for (size_t i = 0; i < kData; ++i) sum += data[i];
    return uint8_t(sum);
}
}  // namespace

std::string XmodemBlock(uint8_t number, std::string_view data) {
    std::string b(kBlock, '\0');
    b[0] = char(SOH);
    b[1] = char(number);
    b[2] = char(255 - number);
    b.replace(3, std::min(data.size(), kData), data.substr(0, kData));
    b[131] = char(Checksum(reinterpret_cast<const uint8_t*>(b.data() + 3)));
    return b;
}

// ---- upload ----

void XmodemUpload::Start(uint64_t now, XmodemOutput& out) {
    *this = XmodemUpload();
    // Cancels the remote's pending receive command first, so the user may take any time to
    // choose the file.
    out.discardInput = true;
    out.send += char(CAN);
    phase_ = Phase::AwaitCanAck;
    waitStart_ = now;
}

void XmodemUpload::FileChosen(bool chosen, std::string text, uint64_t now, XmodemOutput& out) {
    if (phase_ != Phase::NeedFile) return;
    if (chosen) NormaliseText(text, false, true);
    if (!chosen || text.empty()) {
        Finish(XmodemResult::Quiet, out);
        return;
    }
    data_ = std::move(text);
    out.discardInput = true;
    out.send += kRemoteReceive;
    phase_ = Phase::AwaitNak;
    waitStart_ = now;
}

void XmodemUpload::Feed(uint8_t b, uint64_t now, XmodemOutput& out) {
    if (phase_ == Phase::AwaitCanAck) {
        if (b == ACK) phase_ = Phase::NeedFile;
        return;
    }
    if (phase_ == Phase::NeedFile || phase_ == Phase::Finished) return;
    // Two CAN in a row: the receiver has given up.
    if (b == CAN) {
        if (lastWasCan_) Finish(XmodemResult::TimedOut, out);
        lastWasCan_ = true;
        return;
    }
    lastWasCan_ = false;
    switch (phase_) {
        case Phase::AwaitNak:
            if (b == NAK) SendNext(now, out);
            return;
        case Phase::AwaitAck:
        case Phase::AwaitEotAck:
            if (b == NAK) {
                if (resends_ >= kMaxRetries) {
                    GiveUp(out);
                    return;
                }
                ++resends_;
                out.discardInput = true;  // one answer per copy sent
                out.send += current_;
                waitStart_ = now;
                return;
            }
            if (b != ACK) return;  // line noise, an echo of the block, a key
            if (phase_ == Phase::AwaitEotAck) {
                Finish(XmodemResult::Done, out);
            } else if (resends_ > 0) {
                // The other copies' answers belong to this block, not to the next.
                phase_ = Phase::Settle;
                waitStart_ = settleStart_ = now;
            } else {
                SendNext(now, out);
            }
            return;
        case Phase::Settle:
            if (b == ACK || b == NAK) waitStart_ = now;
            return;
        default: return;
    }
}

void XmodemUpload::SendNext(uint64_t now, XmodemOutput& out) {
    if (BytesLeft() > 0 && !cancel_) {
        SendBlock(now, out);
        return;
    }
    out.screen += kWait;
    if (cancel_) {
        out.send += kCanCan;
        out.dropLeftovers = true;
        Finish(XmodemResult::Cancelled, out);
        return;
    }
    SendEot(now, out);
}

void XmodemUpload::SendBlock(uint64_t now, XmodemOutput& out) {
    ++block_;  // wraps to 0 after 255, as the remote expects
    out.screen += "  " + std::to_string(BytesLeft()) + " \r";
    current_ = XmodemBlock(block_, std::string_view(data_).substr(sent_, kData));
    sent_ += kData;
    out.discardInput = true;  // an answer already waiting belongs to an earlier block
    out.send += current_;
    resends_ = 0;
    phase_ = Phase::AwaitAck;
    waitStart_ = now;
}

void XmodemUpload::SendEot(uint64_t now, XmodemOutput& out) {
    current_.assign(1, char(EOT));
    out.discardInput = true;
    out.send += current_;
    resends_ = 0;
    phase_ = Phase::AwaitEotAck;
    waitStart_ = now;
}

void XmodemUpload::Tick(uint64_t now, XmodemOutput& out) {
    const uint64_t deadline = Deadline();
    if (deadline == 0 || now <= deadline) return;
    if (phase_ == Phase::Settle) {
        SendNext(now, out);
    } else if (phase_ == Phase::AwaitEotAck && resends_ < kMaxRetries) {
        ++resends_;  // a receiver may wait for a repeated EOT before it answers
        out.discardInput = true;
        out.send += current_;
        waitStart_ = now;
    } else {
        GiveUp(out);
    }
}

void XmodemUpload::GiveUp(XmodemOutput& out) {
    if (phase_ == Phase::Finished) return;
    // Before the command went out again nothing runs on the remote that CAN would stop.
    if (phase_ != Phase::AwaitCanAck && phase_ != Phase::NeedFile) {
        out.send += kCanCan;
        out.dropLeftovers = true;
    }
    Finish(XmodemResult::TimedOut, out);
}

uint64_t XmodemUpload::Deadline() const {
    switch (phase_) {
        case Phase::AwaitCanAck:
        case Phase::AwaitNak:
        case Phase::AwaitAck:
        case Phase::AwaitEotAck: return waitStart_ + kAnswerMs;
        // Answers that keep coming (a receiver asking again and again) hold the next block
        // back no longer than one answer's wait.
        case Phase::Settle: return std::min(waitStart_ + kSettleMs, settleStart_ + kAnswerMs);
        default: return 0;
    }
}

void XmodemUpload::Finish(XmodemResult r, XmodemOutput& out) {
    if (r == XmodemResult::TimedOut) {
        out.screen += kCounterBlank;
        out.screen += kTimeout;
    }
    result_ = r;
    phase_ = Phase::Finished;
}

// ---- download ----

void XmodemDownload::Start(uint64_t now, XmodemOutput& out) {
    *this = XmodemDownload();
    out.discardInput = true;
    out.send += char(NAK);  // asks for checksum mode, once
    last_ = now;
}

void XmodemDownload::Feed(uint8_t b, uint64_t now, XmodemOutput& out) {
    if (Finished()) return;
    last_ = now;
    if (got_ > 0) {
        block_[got_++] = b;
        if (got_ == kBlock) EndOfBlock(out);
        return;
    }
    // Between blocks. Two CAN in a row: the sender has given up.
    const bool can = b == CAN;
    if (can && lastWasCan_) {
        Fail(out);
        return;
    }
    lastWasCan_ = can;
    if (b == EOT) {
        // A lone EOT may be noise: a sender that meant it repeats it. One that still owes the
        // resend of a refused block cannot have ended well.
        if (eotPending_ && naks_ == 0) {
            EndOfFile(out);
            return;
        }
        out.send += char(NAK);
        eotPending_ = true;
        return;
    }
    eotPending_ = false;
    if (b == SOH) block_[got_++] = b;
    // anything else between blocks is ignored
}

void XmodemDownload::EndOfFile(XmodemOutput& out) {
    out.send += char(ACK);
    out.screen += kCounterBlank;
    result_ = XmodemResult::Done;
}

void XmodemDownload::EndOfBlock(XmodemOutput& out) {
    got_ = 0;
    if (cancel_) {
        out.send += kCanCan;
        out.dropLeftovers = true;
        out.screen += kCounterBlank;
        result_ = XmodemResult::Cancelled;
        return;
    }
    const uint8_t number = block_[1];
    const bool intact = uint8_t(number + block_[2]) == 255 && Checksum(block_ + 3) == block_[131];
    if (!intact) {
        // The sender resends a refused block; one that never comes through ends it.
        if (++naks_ >= kMaxRetries) {
            GiveUp(out);
            return;
        }
        out.send += char(NAK);
        return;
    }
    if (number == expected_) {
        naks_ = 0;
        data_.append(reinterpret_cast<const char*>(block_ + 3), kData);
        ++accepted_;
        ++expected_;
        out.send += char(ACK);
        out.screen += "  " + std::to_string(data_.size()) + "\r";
        return;
    }
    if (accepted_ > 0 && number == uint8_t(expected_ - 1)) {
        // Our ACK was lost and the sender repeated the block: acknowledge, keep it once.
        naks_ = 0;
        out.send += char(ACK);
        return;
    }
    // Out of step with the sender: nothing sensible can follow.
    GiveUp(out);
}

void XmodemDownload::Tick(uint64_t now, XmodemOutput& out) {
    if (Finished() || now <= Deadline()) return;
    // Nothing at all after the NAK of an EOT: a sender that does not repeat it has ended,
    // unless it still owes the resend of a refused block.
    if (eotPending_ && naks_ == 0)
        EndOfFile(out);
    else
        GiveUp(out);  // a partial block is dropped
}

uint64_t XmodemDownload::Deadline() const {
    return last_ + (got_ == 0 ? kAnswerMs : kGapMs);
}

void XmodemDownload::GiveUp(XmodemOutput& out) {
    if (Finished()) return;
    out.send += kCanCan;
    out.dropLeftovers = true;
    Fail(out);
}

void XmodemDownload::Fail(XmodemOutput& out) {
    got_ = 0;
    out.screen += kCounterBlank;
    out.screen += kTimeout;
    out.screen += "\r\n";
    result_ = XmodemResult::TimedOut;
}

std::string XmodemDownload::FileText() const {
    std::string text = data_;
    while (!text.empty() && text.back() == '\0') text.pop_back();
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text += "\r\n";
    return text;
}

}  // namespace pelmora
