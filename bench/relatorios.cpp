/*
 * Seeds the local database with contacts and appointments, then times the program's own report
 * windows against plain SQLite readers of the same tables. Each report goes through medir(), which
 * has both sides load in turns, compares the rows the window's list holds with the raw ones and
 * then prints the two times. The seed has to come before the windows and the raw connection, and
 * one reading of the date feeds the seed, the raw queries and the birthday month.
 */
#include "bruto.h"
#include "medida.h"
#include "semear.h"

#include "banco.h"
#include "frmaniversariantes.h"
#include "frmretagenda.h"
#include "frmretcompromisso.h"
#include "listatabela.h"
#include "plataforma.h"
#include "textos.h"

#include <QComboBox>

#include <sqlite3.h>

namespace {

// The birthday list's eight columns as a plain reader keeps them, keyed by `código`: the stored date
// (one trailing blank) moved to dd/mm/yyyy, the type label by the list's own test.
LinhasBrutas aniversariantesBrutos(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *st = prepararBruto(db, sql);
    // The order is that of the list's cells; the loop below relies on 0 being the date and 3 the
    // type.
    const char *const campos[8] = {"nascimento", "nome", "grupo", "tipo", "tel2", "cel", "email", "site"};
    int indices[8];
    for (int i = 0; i < 8; ++i)
        indices[i] = colunaBruta(st, campos[i]);
    const int codigo = colunaBruta(st, "código");
    LinhasBrutas linhas(8);
    while (sqlite3_step(st) == SQLITE_ROW) {
        linhas.novaLinha(sqlite3_column_int64(st, codigo));
        std::string_view data = textoBruto(st, indices[0]);
        // Kept untrimmed, so a date of another shape goes into the cell exactly as stored.
        const std::string_view cru = data;
        while (!data.empty() && data.back() == ' ')
            data.remove_suffix(1);
        // The trimmed "1985/03/07" becomes "07/03/1985". The length and the two slashes are
        // checked, not the digits.
        if (data.size() == 10 && data[4] == '/' && data[7] == '/') {
            const char tela[10] = {data[8], data[9], '/', data[5], data[6], '/', data[0], data[1], data[2], data[3]};
            linhas.celula(std::string_view(tela, 10));
        } else {
            linhas.celula(cru);
        }
        for (int i = 1; i < 8; ++i) {
            const std::string_view valor = textoBruto(st, indices[i]);
            // The letter is compared without trimming, so an empty type, or "f" followed by a
            // blank, is labelled "Pessoa Jurídica".
            if (i == 3)
                linhas.celula(valor == "f" || valor == "F" ? "Pessoa Física" : "Pessoa Jurídica");
            else
                linhas.celula(valor);
        }
    }
    sqlite3_finalize(st);
    return linhas;
}

// Our load against the raw rows, taken in turns; the run stops unless both hold the same rows.
void medir(const QString &nome, ListaTabela *lista, const std::function<void()> &carregar,
           const std::function<LinhasBrutas()> &ler)
{
    // Declared outside the lambda so that the last raw run's rows are still there for conferir().
    LinhasBrutas linhas;
    const Medida::Tempos t = Medida::emTurnos({carregar}, {[&] {
                                                  linhas = LinhasBrutas();
                                                  linhas = ler();
                                              }});
    // Compared outside the timed functions and before printing, so rows that differ give no
    // figure.
    conferir(qPrintable(nome), lista, linhas);
    Medida::imprimir(nome, t.nosso, t.cru);
}

} // namespace

int benchRelatorios(int n)
{
    const QDate hoje = Plataforma::atual().agora().date();
    semearContatos(n, 100);
    semearCompromissos(n, Textos::dataBanco(hoje));
    sqlite3 *bruto = Medida::abrirBruto(Banco::caminhoLocal());

    frmretagenda contatos;
    auto *listaContatos = contatos.findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    const std::pair<const char *, RelatorioContatos> relatoriosContatos[] = {
        {"relatorio_contatos_geral", RelatorioContatos::Geral},
        {"relatorio_contatos_pessoa_fisica", RelatorioContatos::PessoaFisica},
        {"relatorio_contatos_pessoa_juridica", RelatorioContatos::PessoaJuridica},
    };
    // The SQL text is made once, when the lambda is built, and the lambda owns its bytes; the raw
    // side's time therefore holds no query building.
    for (const auto &[nome, relatorio] : relatoriosContatos)
        medir(QString::fromLatin1(nome), listaContatos, [&, relatorio = relatorio] { contatos.carregar(relatorio); },
              [&, sql = consultaRelatorio(relatorio).consulta.sql().toUtf8()] { return contatosBrutos(bruto, sql.constData()); });
    // Agreement between the two sides would not show rows missing from both, so the general report
    // is loaded again and counted against the seed.
    contatos.carregar(RelatorioContatos::Geral);
    if (listaContatos->contagem() != n)
        qFatal("listed %d of %d contacts", listaContatos->contagem(), n);

    frmretcompromisso compromissos;
    auto *listaCompromissos = compromissos.findChild<ListaTabela *>(QStringLiteral("lstcompromisso"));
    const std::pair<const char *, RelatorioCompromissos> relatoriosCompromissos[] = {
        {"relatorio_compromissos_geral", RelatorioCompromissos::Geral},
        {"relatorio_compromissos_do_dia", RelatorioCompromissos::DoDia},
        {"relatorio_compromissos_do_mes", RelatorioCompromissos::DoMes},
    };
    // Just the statement's text comes from the program's query; the date goes to the raw reader
    // separately.
    for (const auto &[nome, relatorio] : relatoriosCompromissos)
        medir(QString::fromLatin1(nome), listaCompromissos,
              [&, relatorio = relatorio] { compromissos.carregar(relatorio); },
              [&, sql = consultaRelatorio(relatorio, hoje).consulta.sql().toUtf8()] {
                  return compromissosBrutos(bruto, sql.constData(), hoje);
              });
    compromissos.carregar(RelatorioCompromissos::Geral);
    if (listaCompromissos->contagem() != n)
        qFatal("listed %d of %d appointments", listaCompromissos->contagem(), n);

    frmaniversariantes aniversariantes;
    // The box counts from 0, so March, month 3, is index 2.
    aniversariantes.findChild<QComboBox *>(QStringLiteral("cbomes1"))->setCurrentIndex(hoje.month() - 1);
    // The month is filled to two digits: March gives '%/03/%', which matches the middle of
    // 1985/03/07.
    medir(QStringLiteral("aniversariantes_Carregarfiltro"),
          aniversariantes.findChild<ListaTabela *>(QStringLiteral("lstcontato")),
          [&] { aniversariantes.Carregarfiltro(); },
          [&, sql = QStringLiteral("select * from agenda where nascimento like '%/%1/%' order by \"código\"")
                        .arg(hoje.month(), 2, 10, QChar(u'0')).toUtf8()] { return aniversariantesBrutos(bruto, sql.constData()); });

    sqlite3_close(bruto);
    return 0;
}
