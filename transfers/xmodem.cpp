#include "transfers/xmodem.h"

#include <algorithm>

#include "transfers/normalise_text.h"

namespace pelmora {

using namespace xmodem;

namespace {
constexpr std::string_view kWait = "  wait...\r";
constexpr std::string_view kRemoteReceive = "XMODEM RECEIVE\r";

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
    switch (phase_) {
        case Phase::AwaitCanAck:
            if (b == ACK) phase_ = Phase::NeedFile;
            return;
        case Phase::AwaitNak:
            if (b != NAK) return;
            break;
        case Phase::AwaitAck:
            if (b == NAK) {
                if (resends_ >= kMaxRetries) {
                    Finish(XmodemResult::TimedOut, out);
                    return;
                }
                ++resends_;
                out.send += current_;
                waitStart_ = now;
                return;
            }
            if (b != ACK) return;  // line noise, or an echo of the block
            break;
        default: return;
    }
    if (BytesLeft() > 0 && !cancel_) {
        SendBlock(now, out);
        return;
    }
    out.screen += kWait;
    out.send += char(cancel_ ? CAN : EOT);
    Finish(cancel_ ? XmodemResult::Cancelled : XmodemResult::Done, out);
}

void XmodemUpload::SendBlock(uint64_t now, XmodemOutput& out) {
    ++block_;  // wraps to 0 after 255, as the remote expects
    out.screen += "  " + std::to_string(BytesLeft()) + " \r";
    current_ = XmodemBlock(block_, std::string_view(data_).substr(sent_, kData));
    sent_ += kData;
    out.send += current_;
    resends_ = 0;
    phase_ = Phase::AwaitAck;
    waitStart_ = now;
}

void XmodemUpload::Tick(uint64_t now, XmodemOutput& out) {
    const uint64_t deadline = Deadline();
    if (deadline != 0 && now > deadline) Finish(XmodemResult::TimedOut, out);
}

uint64_t XmodemUpload::Deadline() const {
    switch (phase_) {
        case Phase::AwaitCanAck:
        case Phase::AwaitNak:
        case Phase::AwaitAck: return waitStart_ + kAnswerMs;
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
    if (got_ == 0) {
        if (b == SOH) {
            block_[got_++] = b;
        } else if (b == EOT) {
            out.send += char(ACK);
            out.screen += kCounterBlank;
            result_ = XmodemResult::Done;
        }
        return;  // anything else between blocks is ignored
    }
    block_[got_++] = b;
    if (got_ == kBlock) EndOfBlock(out);
}

void XmodemDownload::EndOfBlock(XmodemOutput& out) {
    got_ = 0;
    if (cancel_) {
        out.send += char(CAN);
        out.screen += kCounterBlank;
        result_ = XmodemResult::Cancelled;
        return;
    }
    const uint8_t number = block_[1];
    const bool intact = uint8_t(number + block_[2]) == 255 && Checksum(block_ + 3) == block_[131];
    if (!intact) {
        // The sender resends a refused block; one that never comes through ends it.
        out.send += char(NAK);
        if (++naks_ >= kMaxRetries) {
            out.send += char(CAN);
            Fail(out);
        }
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
    out.send += char(CAN);
    Fail(out);
}

void XmodemDownload::Tick(uint64_t now, XmodemOutput& out) {
    if (!Finished() && now > Deadline()) Fail(out);  // a partial block is dropped
}

uint64_t XmodemDownload::Deadline() const {
    return last_ + (got_ == 0 ? kAnswerMs : kGapMs);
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
