/*
 * Works out a percentage of a value and adds it as interest or takes it off as a discount. The
 * selected text of the combo box decides both the captions and the direction of the calculation.
 * Amounts travel as optional values, and an empty one at any step ends the calculation with a
 * warning.
 */
#include "frmjurosdesconto.h"
#include "ui_frmjurosdesconto.h"

#include "janelas.h"
#include "moeda.h"

frmjurosdesconto::frmjurosdesconto(QWidget *pai)
    : JanelaCalculo(false, pai), ui(new Ui::frmjurosdesconto)
{
    ui->setupUi(this);
    descartarTeclas(ui->cbotipo);
    new CamposEntrada(this, {ui->cbotipo, ui->txttotal, ui->txtporcentagem});
    // Connected before the index changes below, so that those changes also update the captions.
    connect(ui->cbotipo, &QComboBox::currentTextChanged, this, &frmjurosdesconto::operacaoEscolhida);
    // Sized with the longer captions of a discount, so that neither operation clips.
    ui->cbotipo->setCurrentIndex(1);
    fixarTamanho(QSize(5145, 5130) / 15);
    ui->cbotipo->setCurrentIndex(0);
    connect(ui->cmdcalcular, &QPushButton::clicked, this, &frmjurosdesconto::calcular);
}

frmjurosdesconto::~frmjurosdesconto()
{
    delete ui;
}

bool frmjurosdesconto::juros() const
{
    // Compares the visible text, so renaming this entry in the form would turn interest into
    // discount.
    return ui->cbotipo->currentText() == QLatin1String("Juros");
}

void frmjurosdesconto::operacaoEscolhida()
{
    ui->lbltipo->setText(juros() ? QStringLiteral("Juros:") : QStringLiteral("Desconto:"));
    ui->lblporcentagem->setText(juros() ? QStringLiteral("Total de juros:") : QStringLiteral("Total de desconto:"));
}

void frmjurosdesconto::calcular()
{
    const std::optional<Moeda> valor = lerMoeda(ui->txttotal->text());
    if (!valor)
        return avisarValoresAltos();
    const std::optional<Moeda> porcentagem = lerMoeda(ui->txtporcentagem->text());
    if (!porcentagem)
        return avisarValoresAltos();
    const bool somarJuros = juros();
    const std::optional<Moeda> montante = percentual(*valor, *porcentagem);
    if (!montante)
        return avisarValoresAltos();
    // Shown before the new value is worked out, so it stays even if the next step fails. With a
    // value of 200 and an amount of 20, the new value is 220 for interest and 180 for discount.
    ui->txtresultado->setText(Reais + doisDecimais(*montante));
    const std::optional<Moeda> base = lerMoeda(ui->txttotal->text());
    const std::optional<Moeda> novo = !base ? std::nullopt
                                      : somarJuros ? somar(*base, *montante)
                                                   : subtrair(*base, *montante);
    if (!novo)
        return avisarValoresAltos();
    ui->txtnovovalor->setText(Reais + doisDecimais(*novo));
}
