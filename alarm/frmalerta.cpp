#include "frmalerta.h"
#include "ui_frmalerta.h"

#include "janelas.h"
#include "plataforma.h"

#include <QFontInfo>

frmalerta::frmalerta(QWidget *pai) : QDialog(pai), ui(new Ui::frmalerta)
{
    ui->setupUi(this);
    // A tool window gets no taskbar button; it still keeps the program running while it is open.
    setWindowFlags(Qt::Tool);
    bordaFixa(this, false);
    setAttribute(Qt::WA_QuitOnClose);
    // The band stands out from the captions at any font size.
    QFont faixa = ui->lblfaixa->font();
    faixa.setPointSizeF(QFontInfo(font()).pointSizeF() * 1.5);
    ui->lblfaixa->setFont(faixa);
    setFixedSize(sizeHint().expandedTo(QSize(6750 / 15, 4260 / 15)));
    connect(ui->cmdcancelar, &QPushButton::clicked, this, &QWidget::close);
    ui->cmdcancelar->setFocus();

    NoTopo(QStringLiteral("ativo"), this);
    Plataforma::atual().bipe();
}

frmalerta::~frmalerta()
{
    delete ui;
}

void frmalerta::preencher(const QString &titulo, const QString &mensagem)
{
    ui->txttitulo->setText(titulo);
    ui->txttitulo->setCursorPosition(0);
    ui->txtmensagem->setPlainText(mensagem);
}
