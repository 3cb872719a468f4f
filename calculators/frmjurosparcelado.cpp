/*
 * Shows the instalments of a plan in a list, with the totals beside it. The constructor measures
 * the columns from sample texts and sizes the list, then the window, to fit them. The calculation
 * itself is done by calcularParcelamento; the window passes it the fields and displays the rows,
 * totals or failure it returns.
 */
#include "frmjurosparcelado.h"
#include "ui_frmjurosparcelado.h"

#include "parcelamento.h"
#include "plataforma.h"

#include <QHeaderView>
#include <QScrollBar>

frmjurosparcelado::frmjurosparcelado(QWidget *pai)
    : JanelaCalculo(true, pai), ui(new Ui::frmjurosparcelado)
{
    ui->setupUi(this);
    ui->txtdata->campo()->setAccessibleName(QStringLiteral("Data inicial"));
    ui->txtdata->definirData(Plataforma::atual().agora().date());
    // The totals take no input, yet they are the answer: their text stays fully legible.
    for (QLineEdit *total : {ui->txttotaljuros, ui->txtvalorjuros}) {
        QPalette paleta = total->palette();
        // Copies the active text colour to the disabled state, which would otherwise be drawn
        // faded.
        paleta.setColor(QPalette::Disabled, QPalette::Text, paleta.color(QPalette::Active, QPalette::Text));
        total->setPalette(paleta);
    }
    new CamposEntrada(this, {ui->txtvalor, ui->txtparcelas, ui->txtdias, ui->txtjurosmes, ui->txtdata});

    // Wide enough for the longest texts a column holds, in the window's font.
    const QFontMetrics medida = ui->lstmeses->fontMetrics();
    const auto largura = [&medida](std::initializer_list<const char *> textos) {
        int maior = 0;
        for (const char *t : textos)
            maior = qMax(maior, medida.horizontalAdvance(QString::fromUtf8(t)));
        // Three average characters of room are added: a widest text of 70 pixels with an average
        // of 7 gives 91.
        return maior + 3 * medida.averageCharWidth();
    };
    const QList<Coluna> colunas = {
        {QStringLiteral("Parcela"), largura({"Parcela", "9999ª"}), 0},
        {QStringLiteral("Vencimento"), largura({"Vencimento", "00/00/0000"}), 0},
        {QStringLiteral("Valor"), largura({"Valor", "R$ 000000,0000"}), 1},
    };
    ui->lstmeses->definirColunas(colunas);
    ui->lstmeses->header()->setStretchLastSection(true);
    // The frame on both sides and the vertical scroll bar count too, so the columns still fit when
    // the bar appears.
    int total = 2 * ui->lstmeses->frameWidth() + ui->lstmeses->verticalScrollBar()->sizeHint().width();
    for (const Coluna &c : colunas)
        total += c.largura;
    ui->lstmeses->setMinimumWidth(total);

    // Follows the list's minimum width, which feeds the size hint; the window is at least 513 by
    // 469 pixels.
    fixarTamanho(QSize(7695, 7035) / 15);
    connect(ui->cmdcalcular, &QPushButton::clicked, this, &frmjurosparcelado::calcular);
}

frmjurosparcelado::~frmjurosparcelado()
{
    delete ui;
}

void frmjurosparcelado::calcular()
{
    const Parcelamento r = calcularParcelamento(ui->txtvalor->text(), ui->txtparcelas->text(), ui->txtdias->text(),
                                                ui->txtjurosmes->text(), ui->txtdata->data(), ui->optmes->isChecked());
    // Independent of the failure below: the result can ask for new rows and still report an error.
    if (r.refazerLista) {
        LinhasLista linhas(ui->lstmeses->colunas());
        for (const QStringList &linha : r.linhas)
            linhas.adicionar(linha);
        ui->lstmeses->definirLinhas(std::move(linhas));
    }
    switch (r.falha) {
    // The totals change only on success; after a failure the earlier ones stay on screen.
    case Parcelamento::Falha::Nenhuma:
        ui->txttotaljuros->setText(r.total);
        ui->txtvalorjuros->setText(r.juros);
        break;
    case Parcelamento::Falha::ValoresAltos:
        avisarValoresAltos();
        break;
    case Parcelamento::Falha::Data:
        avisarDataInvalida();
        // Puts the user back in the date field to correct it.
        ui->txtdata->setFocus();
        break;
    }
}
