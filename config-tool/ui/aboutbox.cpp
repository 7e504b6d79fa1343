/*
 * Builds the modal About dialog on a grid: the program picture fills the left column, and the
 * product name, a "Version" label with its number, and an OK button are placed to its right.
 */
#include "config-tool/ui/aboutbox.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "config-tool/ui/picturebox.h"

namespace vexaui {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("バージョン情報"));
  auto* lay = new QGridLayout(this);
  auto* pic = new TPictureBox(this);
  pic->setObjectName(QStringLiteral("ProgramIcon"));
  pic->SetPicture(ProgramPicture());
  pic->setFixedSize(64, 64);
  // The picture spans grid rows 0 and 1, beside the name and the version row.
  lay->addWidget(pic, 0, 0, 2, 1);
  auto* product = new QLabel(QStringLiteral("Vexa設定ファイル作成ツール"), this);
  product->setObjectName(QStringLiteral("ProductName"));
  lay->addWidget(product, 0, 1, 1, 2);
  auto* version = new QLabel(QStringLiteral("Version"), this);
  lay->addWidget(version, 1, 1);
  auto* number = new QLabel(QStringLiteral("2.51.00"), this);
  number->setObjectName(QStringLiteral("Version"));
  lay->addWidget(number, 1, 2);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  // OK is the default button and accepts, so Enter closes the box.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  lay->addWidget(ok, 2, 1, 1, 2, Qt::AlignCenter);
}

}  // namespace vexaui
