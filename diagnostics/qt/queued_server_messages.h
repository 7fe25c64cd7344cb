// The watcher thread's messages, shown on the main thread through the window's dialogs.
#pragma once

#include <QObject>
#include <string>

#include "core/host.h"
#include "diagnostics/run_server_thread.h"

namespace pelmora {

class QueuedServerMessages final : public QObject, public ServerMessages {
    Q_OBJECT

  public:
    // Made on the main thread, whose event loop then shows each message.
    explicit QueuedServerMessages(Dialogs& dialogs) : dialogs_(dialogs) {}

    void ShowServerMessage(std::string_view text) override {
        QMetaObject::invokeMethod(
            this, [this, copy = std::string(text)] { dialogs_.ShowMessage(copy); },
            Qt::QueuedConnection);
    }

  private:
    Dialogs& dialogs_;
};

}  // namespace pelmora
