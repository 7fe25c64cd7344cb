// The transfers' file dialogs as Qt shows them, and the clipboard's text as bytes.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QTimer>
#include <QtTest>

#include "transfers/dialog_options.h"
#include "transfers/qt/qt_file_dialogs.h"

using namespace pelmora;

// Qt Test runs each private slot as a test of its own, and QTEST_MAIN supplies the QApplication
// that dialogs and the clipboard need. No user takes part: the dialog test works from inside a
// hook that also closes the dialog.
class TransferDialogsTest : public QObject {
    Q_OBJECT
  private slots:
    void FiltersBecomeQtFilters() {
        // Each description keeps its own brackets, and the patterns follow in a second group. The
        // [bB][aA][sS] form catches mixed case such as "Prog.Bas", while *.* has no letters and
        // stays as it is.
        QCOMPARE(QtFilters(kBasicFilter),
                 QStringList({"Basic Files (*.BAS) (*.bas *.BAS *.[bB][aA][sS])",
                              "Text Files (*.TXT) (*.txt *.TXT *.[tT][xX][tT])",
                              "All Files (*.*) (*.*)"}));
    }

    void TheDialogsCarryTheirTitlesAndOptions() {
        struct {
            FileDialogOptions options;
            QString title;
            QFileDialog::AcceptMode mode;
            bool confirm;
        } cases[] = {
            {kOpenDialog1, "Open Existing File", QFileDialog::AcceptOpen, false},
            {kOpenDialog2, "XModem LOAD", QFileDialog::AcceptOpen, false},
            {kSaveDialog1, "Save File As", QFileDialog::AcceptSave, true},
            {kSaveDialog2, "XModem SAVE", QFileDialog::AcceptSave, true},
        };
        for (const auto& c : cases) {
            QtFileDialogs dialogs;
            bool seen = false;
            dialogs.onShow = [&](QFileDialog& d) {
                // First, so that a failed check below still closes the dialog.
                QTimer::singleShot(0, &d, &QDialog::reject);
                seen = true;
                // A failed QCOMPARE returns from this lambda only, so the test goes on behind
                // Execute.
                QCOMPARE(d.windowTitle(), c.title);
                QCOMPARE(d.acceptMode(), c.mode);
                QCOMPARE(d.viewMode(), QFileDialog::Detail);
                // Qt's option is a negative one, hence the negation: a save dialog that confirms
                // must have it off.
                QCOMPARE(!d.testOption(QFileDialog::DontConfirmOverwrite), c.confirm);
                QCOMPARE(d.defaultSuffix(),
                         c.options.defaultExt.substr(1) == "bas" ? "bas" : "txt");
                if (c.mode == QFileDialog::AcceptOpen) {
                    QCOMPARE(d.fileMode(), QFileDialog::ExistingFile);
                    QCOMPARE(d.nameFilters(), QtFilters(kBasicFilter));
                    // The list of file types reads as the descriptions, one bracket group each.
                    auto* types = d.findChild<QComboBox*>("fileTypeCombo");
                    // The combo box is looked up by the object name Qt gives it in its own widget
                    // dialog. A null pointer has to stop here, before the loop uses it.
                    QVERIFY(types);
                    QStringList shown;
                    for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
                    QCOMPARE(shown, QStringList({"Basic Files (*.BAS)", "Text Files (*.TXT)",
                                                 "All Files (*.*)"}));
                }
            };
            std::string name = "kept.bas";
            QVERIFY(!dialogs.Execute(c.options, name));
            // Without this check, a hook that never ran would let the case pass with nothing
            // compared.
            QVERIFY(seen);
            QCOMPARE(name, std::string("kept.bas"));
        }
    }

    void ClipboardTextIsLatin1WithQuestionMarks() {
        // a é € 😀 z: the emoji is two UTF-16 units but one character, so one "?".
        QApplication::clipboard()->setText(
            QString::fromUtf8("a \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 z"));
        QtClipboard clip;
        std::string text;
        if (!clip.Text(text)) QSKIP("no clipboard on this platform");
        // U+00E9 fits in one Latin-1 byte, E9, but U+20AC lies above FF and becomes "?". The
        // result is nine bytes long.
        QCOMPARE(text, std::string("a \xe9 ? ? z"));
    }
};

QTEST_MAIN(TransferDialogsTest)
#include "transfer_dialogs_qtest.moc"
