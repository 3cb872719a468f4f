/*
 * Fills the about window once, in the constructor: it tries to connect, then shows where the data
 * is, which engine serves it and where the settings lie. These texts do not follow later changes;
 * the title's font does, through changeEvent.
 */
#include "frmsobre.h"
#include "ui_frmsobre.h"

#include "conexao.h"
#include "configuracoes.h"
#include "janelas.h"
#include "servidorconfigurado.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSettings>

frmsobre::frmsobre(QWidget *pai) : QWidget(pai), ui(new Ui::frmsobre)
{
    ui->setupUi(this);
    bordaFixa(this, false);
    connect(ui->cmdfechar, &QPushButton::clicked, this, &QWidget::close);

    ajustarTitulo();
    ui->lblnome->setText(QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion());

    {
        const Banco::Acao acao;
        ConectarBanco();
    }
    if (ServidorConfigurado::escolhido()) {
        const Banco::Servidor servidor = ServidorConfigurado::ler();
        ui->lbldados->setText(QStringLiteral("servidor %1, porta %2, banco %3")
                                  .arg(servidor.endereco, QString::number(servidor.porta), servidor.banco));
    } else {
        ui->lbldados->setText(QDir::toNativeSeparators(Banco::arquivoConfigurado().caminho));
    }
    // Asked after the connection attempt above, since an empty name here is what tells that there
    // is no connection.
    const QString motor = Banco::motorDaConexao();
    ui->lblmotor->setText(motor.isEmpty() ? QStringLiteral("sem conexão") : motor);
    const QSettings configuracoes(Configuracoes::Aplicacao, Configuracoes::Aplicacao);
    ui->lblconfiguracoes->setText(QDir::toNativeSeparators(QFileInfo(configuracoes.fileName()).absolutePath()));
    // From here on the layout holds the window at the size its contents need, also when the
    // title's font grows.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

frmsobre::~frmsobre()
{
    delete ui;
}

// Starts from the window's font, not the label's, so repeated calls do not add up: 10 points give
// 15 each time.
void frmsobre::ajustarTitulo()
{
    // Half as large again as the window's own font, whatever size the desktop gives it.
    QFont grande = font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.5);
    ui->lblnome->setFont(grande);
}

void frmsobre::changeEvent(QEvent *evento)
{
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::FontChange)
        ajustarTitulo();
}

void frmsobre::keyPressEvent(QKeyEvent *evento)
{
    if (evento->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(evento);
}
