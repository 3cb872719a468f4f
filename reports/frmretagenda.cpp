/*
 * Shows contacts in a report window, all of them or one kind. abrir gets the window and calls
 * carregar, which pairs the query and captions from consultaRelatorio with a row reader and hands
 * both to the base class. The constructor sets up the widgets before preparar, which takes
 * pointers to them.
 */
#include "frmretagenda.h"
#include "ui_frmretagenda.h"

#include "janelas.h"
#include "linhas.h"

namespace {
ConsultaLista contatos(const QString &filtro)
{
    return {QStringLiteral("agenda"), filtro, {}, {QStringLiteral("\"código\"")}};
}
} // namespace

ConsultaRelatorio consultaRelatorio(RelatorioContatos relatorio)
{
    switch (relatorio) {
    case RelatorioContatos::PessoaFisica:
        return {contatos(QStringLiteral("(tipo like 'f')")),
                QStringLiteral("Exibindo todos os contatos de pessoa física"),
                QStringLiteral("Total de contatos encontrados: ")};
    case RelatorioContatos::PessoaJuridica:
        return {contatos(QStringLiteral("(tipo like 'j')")),
                QStringLiteral("Exibindo todos os contatos de pessoa jurídica"),
                QStringLiteral("Total de contatos encontrados: ")};
    case RelatorioContatos::Geral:
        break;
    }
    // Geral leaves the switch and arrives here with an empty filter, so no kind is singled out.
    return {contatos({}), QStringLiteral("Exibindo todos os contatos"),
            QStringLiteral("Total de contatos: ")};
}

frmretagenda::frmretagenda(QWidget *pai) : JanelaRelatorio(pai), ui(new Ui::frmretagenda)
{
    ui->setupUi(this);
    bordaFixa(this, false);
    ui->lstcontato->definirColunas(colunasContato());
    preparar(ui->lstcontato, ui->tbrbarra,
             {{ui->btnimprimir, "imprimir"}, {ui->btnhtml, "html"}, {ui->btntxt, "txt"}, {ui->btnfechar, "fechar"}},
             ui->lbltopo, ui->barraprogresso);
    // The divisions give 761 by 505. Either side grows to the layout's minimum when that is
    // larger, since a fixed window cannot be enlarged later.
    setFixedSize(minimumSizeHint().expandedTo(QSize(11415 / 15, 7575 / 15)));
}

frmretagenda::~frmretagenda()
{
    delete ui;
}

void frmretagenda::abrir(RelatorioContatos relatorio)
{
    mostrar<frmretagenda>()->carregar(relatorio);
}

void frmretagenda::carregar(RelatorioContatos relatorio)
{
    // The person and company reports name the kind their query chose, whatever case it is stored in.
    const QString tipo = relatorio == RelatorioContatos::PessoaFisica     ? PessoaFisica
                         : relatorio == RelatorioContatos::PessoaJuridica ? PessoaJuridica
                                                                          : QString();
    // The reader holds its own copy of `tipo`, so it does not lean on a local variable of this
    // call.
    carregarConsulta(consultaRelatorio(relatorio), [tipo](const Leitura &leitura) { return leitorContato(leitura, tipo); });
}

TextosLista frmretagenda::textos() const
{
    // Two of the five texts follow the window title: changing the title changes them too.
    const QString titulo = windowTitle().toUpper();
    return {QStringLiteral("Salvar relatório de contatos em txt"), QStringLiteral("Salvar relatório de contatos em html"),
            titulo, titulo, QStringLiteral("AGENDA DE CONTATO")};
}
