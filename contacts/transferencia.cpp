/*
 * Runs the import and the export of contacts from the user's side: picks the file, opens the
 * database, hands the work to importarArquivo or exportarVcard, and tells the outcome in a
 * message. Both directions connect first, because the work below reads and writes through the
 * shared connection. An import is one transaction, so a cancel or an error stores no contact. An
 * export becomes the chosen file only on commit. Giving up in a file dialog ends either one
 * silently.
 */
#include "transferencia.h"

#include "arquivos.h"
#include "conexao.h"
#include "exportacaovcard.h"
#include "frmcontato.h"
#include "importacao.h"
#include "janelas.h"
#include "listatabela.h"
#include "plataforma.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressDialog>
#include <QSaveFile>

namespace {

const QString TituloImportar = QStringLiteral("Importar contatos");
// The import streams the file, so only a file no address book could have written is refused.
constexpr qint64 LimiteImportacao = 16LL * 1024 * 1024 * 1024;
const QString TituloExportar = QStringLiteral("Exportar contatos");

void avisar(QWidget *pai, const QString &texto, const QString &titulo, QMessageBox::Icon icone)
{
    Plataforma::atual().mensagem(pai, texto, titulo, icone, QMessageBox::Ok);
}

// The keys of the contacts the open list shows, when it shows a filtered view and the person wants
// only those; false when the person gave up.
bool escolherContatos(QWidget *pai, QSet<qint64> &exibidos, bool &somente)
{
    // Returning true with this still false means all contacts are exported, as happens when no
    // list is open or it shows no filter.
    somente = false;
    frmcontato *janela = aberta<frmcontato>();
    if (!janela)
        return true;
    const auto *topo = janela->findChild<QLabel *>(QStringLiteral("lbltopo"));
    const auto *lista = janela->findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    // The filter is recognised by the label's wording alone: if that text changes elsewhere, the
    // question is no longer asked and everything is exported.
    if (!topo || !lista || !topo->text().startsWith(QLatin1String("Filtrando dados por ")))
        return true;
    const auto resposta = Plataforma::atual().mensagem(
        pai,
        QStringLiteral("A lista de contatos está filtrada. Deseja exportar somente os %1 contatos exibidos?\n"
                       "Responda Não para exportar todos os contatos.")
            .arg(lista->contagem()),
        TituloExportar, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel, or anything else but Yes and No, gives up the whole export.
    if (resposta != QMessageBox::Yes && resposta != QMessageBox::No)
        return false;
    somente = resposta == QMessageBox::Yes;
    // Column 0 must hold the contact's key, since exportarVcard compares these numbers with
    // "código". After a No the loop does not run and the set stays empty.
    for (int i = 0; somente && i < lista->contagem(); ++i)
        exibidos.insert(lista->texto(i, 0).toLongLong());
    return true;
}

} // namespace

void importarContatos(QWidget *pai)
{
    const QString caminho = Plataforma::atual().arquivoAbrir(
        pai, TituloImportar, QStringLiteral("Contatos|*.vcf;*.vcard;*.csv;*.tsv;*.txt|vCard|*.vcf;*.vcard|CSV|*.csv;*.tsv;*.txt"), QString());
    if (caminho.isEmpty())
        return;
    QFile arquivo;
    if (const Arquivos::Abertura aberto = Arquivos::abrirComum(arquivo, caminho, LimiteImportacao);
        aberto != Arquivos::Abertura::Aberto) {
        const QString motivo = aberto == Arquivos::Abertura::Grande
                                   ? QStringLiteral("o arquivo %1 tem mais de 16 GB.")
                                   : QStringLiteral("não foi possível abrir o arquivo %1.");
        avisar(pai, QStringLiteral("Ocorreu o seguinte erro ao tentar importar os contatos: ") + motivo.arg(caminho),
               QStringLiteral("Erro"), QMessageBox::Critical);
        return;
    }

    // Must come before pastaFotos(), which derives the picture folder from the open connection's
    // database name.
    ConectarBanco();
    QProgressDialog progresso(QStringLiteral("Importando contatos…"), QStringLiteral("&Cancelar"), 0, 1000, pai);
    progresso.setObjectName(QStringLiteral("progressoimportacao"));
    progresso.setWindowTitle(TituloImportar);
    // Being modal, the dialog handles pending events on setValue, which is how a click on Cancel
    // is noticed during the import.
    progresso.setWindowModality(Qt::ApplicationModal);
    progresso.setMinimumDuration(500);
    progresso.setAutoClose(false);
    progresso.setValue(0);
    // At least 1, so that an empty file does not divide by zero below.
    const qint64 tamanho = qMax<qint64>(1, arquivo.size());
    const ResultadoImportacao r = importarArquivo(arquivo, caminho, pastaFotos(), [&](qint64 lidos) {
        // In thousandths: 1 500 000 of 2 000 000 bytes gives 750. The cap of 999 stays below the
        // maximum, where the dialog would reset itself before the import is done.
        progresso.setValue(int(qMin<qint64>(999, lidos * 1000 / tamanho)));
        // False makes importarArquivo stop and roll back.
        return !progresso.wasCanceled();
    });
    progresso.close();

    // The order matters: a refused file and a cancelled import both come back with an empty error,
    // and would otherwise be reported as a success.
    if (!r.arquivoDeContatos)
        avisar(pai, QStringLiteral("O arquivo escolhido não é um arquivo de contatos em vCard ou CSV; nenhum contato foi importado."),
               TituloImportar, QMessageBox::Warning);
    else if (r.cancelado)
        avisar(pai, QStringLiteral("A importação foi cancelada; nenhum contato foi importado."), TituloImportar,
               QMessageBox::Information);
    else if (!r.erro.isEmpty())
        avisar(pai, QStringLiteral("Ocorreu o seguinte erro ao tentar importar os contatos: ") + r.erro
                        + QStringLiteral(" Nenhum contato foi importado."),
               QStringLiteral("Erro"), QMessageBox::Critical);
    else
        avisar(pai, mensagemImportacao(r), TituloImportar, QMessageBox::Information);

    // A failed or cancelled import has its count set back to 0, so the list reloads only after a
    // commit.
    if (r.importados > 0)
        if (frmcontato *lista = aberta<frmcontato>())
            lista->Carregartudo();
}

void exportarContatos(QWidget *pai)
{
    QSet<qint64> exibidos;
    bool somente = false;
    if (!escolherContatos(pai, exibidos, somente))
        return;
    QString caminho = Plataforma::atual().arquivoSalvar(pai, QStringLiteral("Exportar contatos em vCard"),
                                                        QStringLiteral("vCard|*.vcf"), QStringLiteral("contatos.vcf"));
    if (caminho.isEmpty())
        return;
    // "agenda" becomes "agenda.vcf", while "agenda.txt" keeps its name.
    if (QFileInfo(caminho).suffix().isEmpty())
        caminho += QStringLiteral(".vcf");

    ConectarBanco();
    // Writes go to a temporary file until commit, so a failed export leaves an existing file of
    // that name as it was.
    QSaveFile arquivo(caminho);
    int quantos = 0;
    QString erro;
    bool ok = arquivo.open(QIODevice::WriteOnly);
    if (!ok)
        erro = arquivo.errorString();
    // A null set means all contacts, whereas an empty set would export none.
    ok = ok && exportarVcard(arquivo, somente ? &exibidos : nullptr, quantos, erro);
    if (ok && !arquivo.commit()) {
        ok = false;
        erro = arquivo.errorString();
    }
    if (!ok) {
        arquivo.cancelWriting();
        avisar(pai, QStringLiteral("Ocorreu o seguinte erro ao tentar exportar os contatos: ") + erro,
               QStringLiteral("Erro"), QMessageBox::Critical);
        return;
    }
    avisar(pai, QStringLiteral("%1 contatos exportados para %2.").arg(quantos).arg(caminho), TituloExportar,
           QMessageBox::Information);
}
