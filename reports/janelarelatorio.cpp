/*
 * Fills a report window's list from one query, writes the summary with the row count above it, and
 * passes saves and direct prints to a SaidaLista built on the same list and label. preparar must
 * run before the other methods, since they use the pointers it sets without testing them.
 */
#include "janelarelatorio.h"

#include "conexao.h"
#include "listatabela.h"

#include <QLabel>

JanelaRelatorio::~JanelaRelatorio() = default;

void JanelaRelatorio::preparar(ListaTabela *lista, QToolBar *barra, Chaves botoes, QLabel *lbltopo,
                               QProgressBar *barraprogresso)
{
    m_lista = lista;
    m_topo = lbltopo;
    ligar(lista, barra, botoes);
    m_saida = std::make_unique<SaidaLista>(this, lista, lbltopo, barraprogresso);
}

void JanelaRelatorio::carregarConsulta(const ConsultaRelatorio &consulta, Leitor leitor)
{
    m_lista->limpar();
    const Banco::Acao acao;
    ConectarBanco();
    // The summary counts every row, so the count is read to its end now; the rows stay in parts.
    bool preparada = false;
    m_lista->carregar(consulta.consulta, std::move(leitor), &preparada);
    // Going on here would put the new query's summary over the emptied list.
    if (!preparada)
        return;
    m_lista->concluir();
    m_topo->setText(consulta.linha1 + QStringLiteral("\r\n") + consulta.rotuloTotal
                    + QString::number(m_lista->contagem()));
}

void JanelaRelatorio::TXT()
{
    m_saida->TXT(textos());
}

void JanelaRelatorio::HTML()
{
    m_saida->HTML(textos());
}

void JanelaRelatorio::Imprimir()
{
    m_saida->ImprimirDireto(textos());
}
