#include "medida.h"
#include "semear.h"

#include "banco.h"
#include "frmcontato.h"
#include "listatabela.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>

#include <sqlite3.h>

#include <cstdio>

namespace {

const char *const Colunas = "\"código\", nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro, endereco,"
                            " tel, tel2, cel, email, site";

} // namespace

int benchContatos(int n)
{
    semearContatos(n, 100);
    sqlite3 *bruto = Medida::abrirBruto(Banco::caminhoLocal());

    frmcontato janela;
    auto *campo = janela.findChild<QComboBox *>(QStringLiteral("cbotipo"));
    auto *busca = janela.findChild<QLineEdit *>(QStringLiteral("txtbusca"));
    auto *lista = janela.findChild<ListaTabela *>(QStringLiteral("lstcontato"));

    const double vazio = Medida::memoriaAtualMb();
    Medida::zerarPico();
    janela.Carregartudo();
    if (lista->contagem() != n)
        qFatal("listed %d of %d contacts", lista->contagem(), n);
    const double memoria = Medida::picoMemoriaMb() - vazio;

    const QByteArray tudo = QByteArray("select ") + Colunas + " from agenda order by ordem_nome";
    Medida::imprimir(QStringLiteral("Carregartudo"), Medida::milissegundos([&] { janela.Carregartudo(); }),
                     Medida::milissegundos([&] { Medida::lerBruto(bruto, tudo.constData()); }));

    auto tecla = [&](const QString &nome, const QString &item, const char *coluna, const QString &texto) {
        campo->setCurrentText(item);
        busca->blockSignals(true);
        busca->setText(texto);
        busca->blockSignals(false);
        const QByteArray sql = QByteArray("select ") + Colunas + " from agenda where " + coluna + " like ? order by ordem_nome";
        const QByteArray padrao = ('%' + texto + '%').toUtf8();
        const double nosso = Medida::milissegundos([&] { janela.Carregarfiltro(); });
        long linhas = 0;
        const double cru = Medida::milissegundos([&] { linhas = Medida::lerBruto(bruto, sql.constData(), padrao.constData()); });
        if (linhas != lista->contagem())
            qFatal("%s: %d rows listed, %ld raw", qPrintable(nome), lista->contagem(), linhas);
        Medida::imprimir(nome, nosso, cru);
    };
    tecla(QStringLiteral("Carregarfiltro_nome_raro"), QStringLiteral("Nome do contato"), "nome", sobrenomeRaro());
    tecla(QStringLiteral("Carregarfiltro_nome_comum"), QStringLiteral("Nome do contato"), "nome", QStringLiteral("an"));
    tecla(QStringLiteral("Carregarfiltro_cidade_raro"), QStringLiteral("Cidade"), "cidade", sobrenomeRaro());

    Medida::imprimirMemoria(QStringLiteral("memoria_lista_completa"), memoria);
    // The page check that the first opening of a file in a run makes, against a later opening.
    const double verificacao = Medida::milissegundos([&] { Medida::lerBruto(bruto, "PRAGMA quick_check"); });
    const double abertura = Medida::milissegundos([] { ConectarBanco(); });
    std::printf("quick_check_primeira_abertura  ms=%.1f  ConectarBanco_seguinte  ms=%.1f\n", verificacao, abertura);
    sqlite3_close(bruto);
    return 0;
}
