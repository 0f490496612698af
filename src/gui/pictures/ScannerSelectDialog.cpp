/*
 * Lets the user pick one scanner from a list that fills in while the dialog is already usable. The
 * constructor builds the widgets and then starts the given search on a thread of its own. Its
 * result comes back through the event loop to ShowDevices, which fills the list or puts the reason
 * for an empty one in the label. After the dialog is accepted, the caller reads the choice from
 * SelectedDevice.
 */
#include "gui/pictures/ScannerSelectDialog.h"

#include "core/i18n/Texts.h"
#include "gui/dialogs/DialogText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ScannerSelectDialog::ScannerSelectDialog(const i18n::Translator& getLang, Search search,
                                         QWidget* mainWindow)
    : QDialog(mainWindow)
    , StatusLabel(new QLabel(dialogs::LangText(getLang, "E503"), this))
    , DeviceList(new QListWidget(this))
    , OkButton(new QPushButton(dialogs::LangText(getLang, "B1"), this))
    , CancelButton(new QPushButton(dialogs::LangText(getLang, "B2"), this))
    , getLang_(getLang) {
    setObjectName(QStringLiteral("ScannerSelectDialog"));
    setWindowTitle(dialogs::LangText(getLang, "E502"));
    setModal(true);
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setWordWrap(true);
    OkButton->setDefault(true);
    OkButton->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(StatusLabel);
    layout->addWidget(DeviceList);
    layout->addLayout(buttons);
    resize(420, 240);

    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(DeviceList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(DeviceList, &QListWidget::currentRowChanged, this,
            [this](int row) { OkButton->setEnabled(row >= 0); });
    dialogs::CentreOnWindow(this, mainWindow);

    // The answer is posted to the dialog; it is dropped when the dialog has gone by then.
    search_ = std::thread([this, search = std::move(search)] {
        QString error;
        std::vector<page::ScannerDevice> devices = search(&error);
        // Widgets may be touched only on the GUI thread, hence the queued call. The results are
        // captured by value because this thread's locals are gone when it runs.
        QMetaObject::invokeMethod(
            this, [this, devices, error] { ShowDevices(devices, error); }, Qt::QueuedConnection);
    });
}

ScannerSelectDialog::~ScannerSelectDialog() {
    // The thread uses this dialog, and destroying a std::thread still joinable would terminate the
    // program, so closing waits for the search to return.
    search_.join();
}

// Empty when no row is current.
QString ScannerSelectDialog::SelectedDevice() const {
    const QListWidgetItem* item = DeviceList->currentItem();
    return item != nullptr ? item->data(Qt::UserRole).toString() : QString();
}

void ScannerSelectDialog::ShowDevices(const std::vector<page::ScannerDevice>& devices,
                                      const QString& error) {
    if (devices.empty()) {
        StatusLabel->setText(
            error.isEmpty()
                ? dialogs::LangText(getLang_, "E504")
                : QString::fromStdString(i18n::Fill(
                      dialogs::LangText(getLang_, "E505").toStdString(), {error.toStdString()})));
        return;
    }
    StatusLabel->hide();
    for (const page::ScannerDevice& device : devices) {
        // The three-argument arg() substitutes in one pass, so a "%1" inside a device's own text
        // stays as it is.
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 %2 (%3)").arg(device.vendor, device.model, device.name), DeviceList);
        item->setData(Qt::UserRole, device.name);
    }
    // Making a lone scanner current fires currentRowChanged, which enables OkButton.
    if (devices.size() == 1) {
        DeviceList->setCurrentRow(0);
    }
    DeviceList->setFocus();
}
