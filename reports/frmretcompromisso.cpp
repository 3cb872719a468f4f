/*
 * Shows appointments in a report window: today's, the month's or all of them. carregar reads the
 * clock and builds the query from that date, then hands it to the base class with a row reader
 * that knows the same date. consultaRelatorio takes the day as an argument, so its result does not
 * depend on the clock itself.
 */
#include "frmretcompromisso.h"
#include "ui_frmretcompromisso.h"

#include "janelas.h"
#include "linhas.h"
#include "plataforma.h"
#include "textos.h"

namespace {
ConsultaLista compromissos(const QString &filtro)
{
    return {QStringLiteral("compromisso"), filtro, {}, {QStringLiteral("codigo")}};
}
} // namespace

ConsultaRelatorio consultaRelatorio(RelatorioCompromissos relatorio, const QDate &hoje)
{
    // The date-built patterns come from the clock only, never from anything typed.
    switch (relatorio) {
    case RelatorioCompromissos::DoDia:
        // No wildcard is added here: the pattern is the day just as Textos::dataBanco writes it.
        return {compromissos(QStringLiteral("(data like '") + Textos::dataBanco(hoje) + QStringLiteral("')")),
                QStringLiteral("Mostrando todos os compromissos de hoje - ") + Textos::dataLonga(hoje),
                QStringLiteral("Total de compromissos: ")};
    case RelatorioCompromissos::DoMes:
        // For a day in March the pattern is '%/03/%'. The slashes tie the number to the middle
        // part of the date, so a 03 at either end does not match.
        return {compromissos(QStringLiteral("(data like '%") + hoje.toString(QStringLiteral("/MM/")) + QStringLiteral("%')")),
                QStringLiteral("Mostrando todos os compromissos do mês - ") + Textos::nomeDoMes(hoje.month()),
                QStringLiteral("Total de compromissos: ")};
    case RelatorioCompromissos::Geral:
        break;
    }
    return {compromissos({}), QStringLiteral("Mostrando todos os compromissos "),
            QStringLiteral("Total de compromissos: ")};
}

frmretcompromisso::frmretcompromisso(QWidget *pai) : JanelaRelatorio(pai), ui(new Ui::frmretcompromisso)
{
    ui->setupUi(this);
    ui->lstcompromisso->definirColunas(colunasCompromisso());
    preparar(ui->lstcompromisso, ui->tbrbarra,
             {{ui->btnimprimir, "imprimir"}, {ui->btnhtml, "html"}, {ui->btntxt, "txt"}, {ui->btnfechar, "fechar"}},
             ui->lbltopo, ui->barraprogresso);
    // Opens at 744 by 504, or larger where the layout's minimum asks for it. This sets a starting
    // size, not a fixed one.
    resize(minimumSizeHint().expandedTo(QSize(11160 / 15, 7560 / 15)));
}

frmretcompromisso::~frmretcompromisso()
{
    delete ui;
}

void frmretcompromisso::abrir(RelatorioCompromissos relatorio)
{
    mostrar<frmretcompromisso>()->carregar(relatorio);
}

void frmretcompromisso::carregar(RelatorioCompromissos relatorio)
{
    // The date is read once, so the query and the row reader agree on the day even when midnight
    // passes during the load.
    const QDate hoje = Plataforma::atual().agora().date();
    carregarConsulta(consultaRelatorio(relatorio, hoje),
                     [hoje](const Leitura &leitura) { return leitorCompromisso(leitura, hoje); });
}

TextosLista frmretcompromisso::textos() const
{
    return {QStringLiteral("Salvar lista de contatos em txt"), QStringLiteral("Salvar lista de contatos em html"),
            QStringLiteral("LISTA DE COMPROMISSO"), QStringLiteral("LISTA DE COMPROMISSO"),
            QStringLiteral("LISTA DE COMPROMISSO")};
}
