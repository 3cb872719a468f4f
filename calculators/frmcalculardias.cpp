/*
 * Counts the days between two picked dates and shows the result in enlarged type. The constructor
 * sets both dates to today, prepares the background and only then fixes the window size; the
 * button runs the calculation, which rereads both fields each time.
 */
#include "frmcalculardias.h"
#include "ui_frmcalculardias.h"

#include "arquivos.h"
#include "plataforma.h"
#include "textos.h"

#include <QImageReader>
#include <QStandardPaths>

frmcalculardias::frmcalculardias(QWidget *pai)
    : JanelaCalculo(true, pai), ui(new Ui::frmcalculardias)
{
    ui->setupUi(this);
    for (SeletorData *seletor : {ui->txtinicio, ui->txtfim}) {
        seletor->definirData(Plataforma::atual().agora().date());
        pintarCampo(seletor, Qt::white);
    }
    pintarCampo(ui->txtdias, Qt::white);
    // The one result of the window, read at a glance.
    QFont destaque = ui->txtdias->font();
    destaque.setPointSizeF(destaque.pointSizeF() * 1.4);
    destaque.setBold(true);
    ui->txtdias->setFont(destaque);

    // A picture of the user's own in the program's folder takes the place of the built-in one.
    constexpr qint64 MaiorFundo = 50 * 1024 * 1024;
    const QString caminho =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/fundo.gif");
    QFile arquivo;
    // A file that does not open within the size limit, or does not decode as an image, leaves the
    // built-in picture in place.
    if (Arquivos::abrirComum(arquivo, caminho, MaiorFundo) == Arquivos::Abertura::Aberto) {
        const QImage imagem = QImageReader(&arquivo).read();
        if (!imagem.isNull())
            definirFundo(QPixmap::fromImage(imagem));
    }

    // Comes after the font change, so that the size hint can allow for the larger result; the
    // minimum is 420 by 210 pixels.
    fixarTamanho(QSize(6300, 3150) / 15);
    connect(ui->cmdcalcular, &QPushButton::clicked, this, &frmcalculardias::calcular);
}

frmcalculardias::~frmcalculardias()
{
    delete ui;
}

void frmcalculardias::calcular()
{
    const QDate inicio = Textos::lerDataTela(ui->txtinicio->texto());
    const QDate fim = Textos::lerDataTela(ui->txtfim->texto());
    if (!inicio.isValid() || !fim.isValid()) {
        avisarDataInvalida();
        return;
    }
    // The start day is not counted: 01/03 to 31/03 gives 30, equal dates give 0, and an end before
    // the start gives a negative number.
    ui->txtdias->setText(Textos::textoDias(inicio.daysTo(fim)));
}
