// TForm3, the connect dialog: port list from the system, baud list, frame menu, and the
// Ctrl-held wait for a board whose USB port drops out and comes back when it resets.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "core/host.h"
#include "serial/connect_command.h"
#include "serial/port_discovery.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

namespace pelmora {

// A combo box that says when its list is about to open (the refresh of the port list).
class DropDownComboBox final : public QComboBox {
  public:
    using QComboBox::QComboBox;
    void showPopup() override {
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
    }
    std::function<void()> onDropDown;
};

class TForm3 final : public QDialog {
    Q_OBJECT

  public:
    // values: DialogPort, DialogBaud and DialogFrame in, the confirmed choice out.
    TForm3(ConnectDialogValues& values, const PortDiscovery& discovery, Clock& clock,
           QWidget* parent = nullptr);

    void ComboBox1DropDown();
    void MenuItemClick(QAction* item);
    // key is set to 0 to discard it.
    void ComboBoxANYKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers shift);
    void Button1Click();
    void Button2Click();

    QLabel* Label1;
    QLabel* Label2;
    DropDownComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QCheckBox* CheckBox1;
    QLabel* Label3;
    QPushButton* Button1;
    QPushButton* Button2;
    QMenu* PopupMenu1;
    QMenu* PopupMenu2;

    // Whether Ctrl is down when OK is pressed; tests replace it.
    std::function<bool()> CtrlHeld;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void FormCreate();
    void FillPorts();
    void ShowCountDown(uint64_t deadline);
    void WaitForPort(bool present, uint64_t deadline);

    ConnectDialogValues& values_;
    const PortDiscovery& discovery_;
    std::vector<std::string> listed_;  // what the system listed the last time
    QString typedPort_;                // a typed port offered after them; empty: none
    Clock& clock_;
};

// Shows a new TForm3 for each connect, with no owner, as the connect command wants.
class QtConnectDialogRunner final : public ConnectDialogRunner {
  public:
    explicit QtConnectDialogRunner(Clock& clock, std::string sysRoot = "/sys")
        : clock_(clock), discovery_(std::move(sysRoot)) {}
    bool ShowConnectDialog(ConnectDialogValues& values) override;

  private:
    Clock& clock_;
    PortDiscovery discovery_;
};

}  // namespace pelmora
