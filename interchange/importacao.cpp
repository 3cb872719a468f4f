#include "importacao.h"

#include "banco.h"
#include "csvcontatos.h"
#include "fotos.h"
#include "leituraantecipada.h"
#include "sqlitefuncoes.h"
#include "textos.h"
#include "vcard.h"

#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>
#include <optional>

namespace {

// The groups of the agenda, matched without regard to case.
class Grupos
{
public:
    struct Gravado
    {
        QByteArray texto; // as the contact stores it
        QByteArray chave;
    };

    explicit Grupos(QSqlDatabase &db) : m_novo(db)
    {
        Leitura consulta(db, QStringLiteral("select nome from grupo"));
        while (consulta.proxima()) {
            const QString nome = consulta.texto(0).toString();
            m_nomes.insert(Textos::aparar(nome).toCaseFolded(), nome);
        }
        m_novo.prepare(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"));
    }

    // The group a contact names by its stored text `texto`, created when the agenda lacks it; none,
    // with `erro` set, when it cannot be created.
    std::optional<Gravado> gravar(QByteArrayView texto, QString &erro)
    {
        const QString lido = QString::fromUtf8(texto);
        QString gravado = lido;
        if (const QStringView grupo = Contatos::aparado(lido); !grupo.isEmpty()) {
            const QString dobrado = grupo.toString().toCaseFolded();
            if (const auto achado = m_nomes.constFind(dobrado); achado != m_nomes.constEnd()) {
                // Only the group written in other letters takes the stored name.
                if (*achado != grupo) {
                    QString semErro;
                    codificarCampo(QStringLiteral("grupo"), *achado, gravado, semErro);
                }
            } else {
                m_novo.addBindValue(grupo.toString());
                if (!m_novo.exec()) {
                    erro = Banco::descricao(m_novo.lastError());
                    return std::nullopt;
                }
                m_nomes.insert(dobrado, grupo.toString());
            }
        }
        return Gravado{gravado.toUtf8(), Banco::chaveGrupo(gravado).toUtf8()};
    }

private:
    QHash<QString, QString> m_nomes; // stored name by its folded form
    QSqlQuery m_novo;
};

// The rows read, kept in a private temporary file of this machine until they are stored: the file
// imported may be of any size, and the write then only copies them, without waiting on that file.
class Preparadas
{
public:
    bool abrir(QString &erro) { return m_arquivo.open() || falhar(erro); }

    bool acrescentar(const QVarLengthArray<QByteArrayView, 20> &textos, QString &erro)
    {
        for (const QByteArrayView texto : textos) {
            const quint32 tamanho = quint32(texto.size());
            m_bloco.append(reinterpret_cast<const char *>(&tamanho), sizeof tamanho);
            m_bloco.append(texto);
        }
        ++m_linhas;
        return m_bloco.size() < Bloco || gravarBloco(erro);
    }

    qint64 linhas() const { return m_linhas; }

    // Ends the writing; the rows are then read back from the first.
    bool concluir(QString &erro)
    {
        if (!gravarBloco(erro) || !m_arquivo.flush() || !m_arquivo.seek(0))
            return falhar(erro);
        return true;
    }

    // The texts of the next row, valid until the next call; false at the end or on a failure.
    bool proxima(QVarLengthArray<QByteArrayView, 20> &textos, int quantos, QString &erro)
    {
        textos.clear();
        qsizetype p = m_posicao;
        for (int i = 0; i < quantos; ++i) {
            quint32 tamanho = 0;
            if (!garantir(p + qsizetype(sizeof tamanho), p, erro))
                return false;
            memcpy(&tamanho, m_bloco.constData() + p, sizeof tamanho);
            p += sizeof tamanho;
            if (!garantir(p + qsizetype(tamanho), p, erro))
                return false;
            p += tamanho;
        }
        // Every text is in the block now: the views are taken once it no longer moves.
        p = m_posicao;
        for (int i = 0; i < quantos; ++i) {
            quint32 tamanho = 0;
            memcpy(&tamanho, m_bloco.constData() + p, sizeof tamanho);
            p += sizeof tamanho;
            textos.append(QByteArrayView(m_bloco).sliced(p, tamanho));
            p += tamanho;
        }
        m_posicao = p;
        return true;
    }

private:
    static constexpr qsizetype Bloco = 1024 * 1024;

    bool falhar(QString &erro)
    {
        erro = QStringLiteral("não foi possível guardar os contatos lidos num arquivo temporário (%1).")
                   .arg(m_arquivo.errorString());
        return false;
    }

    bool gravarBloco(QString &erro)
    {
        if (m_arquivo.write(m_bloco) != m_bloco.size())
            return falhar(erro);
        m_bloco.resize(0);
        return true;
    }

    // Makes the block hold the file's bytes up to `fim`, moving what is left of it to its start;
    // `p` follows the move.
    bool garantir(qsizetype fim, qsizetype &p, QString &erro)
    {
        if (fim <= m_bloco.size())
            return true;
        m_bloco.remove(0, m_posicao);
        p -= m_posicao;
        fim -= m_posicao;
        m_posicao = 0;
        while (m_bloco.size() < fim) {
            const QByteArray mais = m_arquivo.read(qMax(Bloco, fim - m_bloco.size()));
            if (mais.isEmpty()) {
                if (m_arquivo.error() != QFileDevice::NoError)
                    falhar(erro);
                return false;
            }
            m_bloco += mais;
        }
        return true;
    }

    QTemporaryFile m_arquivo;
    QByteArray m_bloco;
    qsizetype m_posicao = 0;
    qint64 m_linhas = 0;
};

} // namespace

ResultadoImportacao importarArquivo(QIODevice &arquivo, const QString &caminho, const QString &pastaFotos,
                                    const std::function<bool(qint64)> &progresso)
{
    ResultadoImportacao r;
    std::unique_ptr<EntradaUtf8> conversao;
    QIODevice &entrada = entradaUtf8(arquivo, conversao);
    std::unique_ptr<LeitorContatos> leitor;
    if (pareceVcard(entrada.peek(4096))) {
        leitor = std::make_unique<LeitorVcard>(entrada);
    } else {
        auto csv = std::make_unique<LeitorCsv>(entrada);
        if (!csv->cabecalhoValido()) {
            r.arquivoDeContatos = false;
            return r;
        }
        leitor = std::move(csv);
    }

    QSqlDatabase db = Conexao();
    if (!db.isOpen()) {
        // The write tells why the connection is not open.
        Banco::escrever([](QSqlDatabase &, QString &) { return true; }, &r.erro);
        return r;
    }
    QString semErro;
    QStringList colunas;
    for (const auto &campo : camposContato(DadosContato(), semErro))
        colunas << campo.first;
    Q_ASSERT(colunas.value(0) == QLatin1String("nome") && colunas.value(1) == QLatin1String("grupo"));
    colunas << QStringLiteral("ordem_nome");

    // Everything is read, told apart and prepared before the agenda is written, without a lock on
    // it: other users go on reading and saving while a large file is read.
    Contatos existentes;
    {
        Banco::Comando consulta(db, QStringLiteral("select nome, email, tel2, cel from agenda"));
        while (consulta.proxima())
            existentes.incluir(Contatos::nome(consulta.coluna(0).toString()),
                               Contatos::chave(consulta.coluna(1).toString(), consulta.coluna(2).toString(),
                                               consulta.coluna(3).toString()));
        if (!consulta.valido() || consulta.falhou()) {
            r.erro = consulta.descricao();
            return r;
        }
    }
    Preparadas preparadas;
    if (!preparadas.abrir(r.erro))
        return r;

    const PastaImportada pasta(caminho);
    Banco::FotosImportadas fotos(pastaFotos);
    QSet<QByteArray> grupos;
    qint64 lidos = 0;
    {
        LeituraAntecipada leitura(*leitor, std::move(existentes), pasta, fotos);
        Lote lote;
        while (leitura.proximo(lote)) {
            lidos = lote.contatos.back().lidos;
            if (progresso && !progresso(lidos)) {
                r.cancelado = true;
                return r;
            }
            for (size_t i = 0; i < lote.contatos.size(); ++i) {
                const Lote::Contato &contato = lote.contatos[i];
                if (contato.estado == Lote::Estado::Ilegivel) {
                    if (++r.ilegiveis <= 10)
                        r.linhasIlegiveis << contato.linha;
                    continue;
                }
                if (contato.estado == Lote::Estado::Existente) {
                    ++r.existentes;
                    continue;
                }
                if (contato.semCampo)
                    ++r.comAdicionais;
                const QVarLengthArray<QByteArrayView, 20> textos = lote.textos(i);
                if (!preparadas.acrescentar(textos, r.erro))
                    return r;
                // Looked up without a copy of the text.
                if (!grupos.contains(QByteArray::fromRawData(textos[1].data(), textos[1].size())))
                    grupos.insert(textos[1].toByteArray());
            }
        }
    }
    if (!preparadas.concluir(r.erro))
        return r;

    // One short write: the groups, then every row, in the file's order.
    const bool gravou = Banco::escreverLote(
        [&](QSqlDatabase &db, QString &erro) {
            if (!fotos.gravar(db, erro))
                return false;
            Grupos agenda(db);
            QHash<QByteArray, Grupos::Gravado> gravados;
            for (const QByteArray &texto : std::as_const(grupos)) {
                std::optional<Grupos::Gravado> gravado = agenda.gravar(texto, erro);
                if (!gravado)
                    return false;
                gravados.insert(texto, std::move(*gravado));
            }
            Banco::Insercao inserir(db, QStringLiteral("agenda"), colunas + QStringList{QStringLiteral("chave_grupo")});
            if (!inserir.iniciar(erro))
                return false;
            const int quantos = int(colunas.size());
            QVarLengthArray<QByteArrayView, 20> textos;
            for (qint64 i = 0; i < preparadas.linhas(); ++i) {
                if (!preparadas.proxima(textos, quantos, erro))
                    return false;
                // The progress dialog still answers, and a cancel still stores nothing.
                if (progresso && i % 16384 == 16383 && !progresso(lidos)) {
                    r.cancelado = true;
                    return false;
                }
                const Grupos::Gravado &grupo = *gravados.constFind(QByteArray::fromRawData(textos[1].data(), textos[1].size()));
                for (int c = 0; c + 1 < quantos; ++c)
                    inserir.texto(c + 1, c == 1 ? QByteArrayView(grupo.texto) : textos[c]);
                inserir.blob(quantos, textos[quantos - 1]); // the name's sort key
                inserir.texto(quantos + 1, grupo.chave);
                if (!inserir.gravar(erro))
                    return false;
            }
            return inserir.concluir(erro);
        },
        &r.erro);
    if (!gravou) {
        if (r.cancelado)
            r.erro.clear();
        return r;
    }
    fotos.manter();
    r.importados = int(preparadas.linhas());
    return r;
}

QString mensagemImportacao(const ResultadoImportacao &r)
{
    QString texto = QStringLiteral("%1 contatos importados, %2 já existiam, %3 não puderam ser lidos.")
                        .arg(r.importados)
                        .arg(r.existentes)
                        .arg(r.ilegiveis);
    if (!r.linhasIlegiveis.isEmpty()) {
        QStringList linhas;
        for (const int linha : r.linhasIlegiveis)
            linhas << QString::number(linha);
        texto += QStringLiteral("\nNão puderam ser lidos os contatos que começam nas linhas ") + linhas.join(QStringLiteral(", "))
                 + (r.ilegiveis > r.linhasIlegiveis.size() ? QStringLiteral(" e outros.") : QStringLiteral("."));
    }
    if (r.comAdicionais > 0)
        texto += QStringLiteral("\n%1 contatos tiveram dados sem campo próprio guardados nas informações adicionais.")
                     .arg(r.comAdicionais);
    return texto;
}

QString pastaFotos()
{
    const QString banco = QUrl(Conexao().databaseName()).toLocalFile();
    return QFileInfo(banco.isEmpty() ? Banco::caminhoLocal() : banco).absolutePath() + QStringLiteral("/fotos");
}
