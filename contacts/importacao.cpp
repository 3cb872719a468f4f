#include "importacao.h"

#include "banco.h"
#include "csvcontatos.h"
#include "dadoscontato.h"
#include "sqlitefuncoes.h"
#include "textos.h"
#include "vcard.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QVarLengthArray>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QUrl>

#include <sqlite3.h>

#include <memory>

namespace {

constexpr qint64 LimiteFoto = 10 * 1024 * 1024;

// What tells two contacts of the same name apart, kept as numbers: a file of 100 000 contacts
// does not hold its names and addresses twice.
struct Contatos
{
    struct Telefone
    {
        quint64 numero = 0; // its last 19 digits at most
        int digitos = 0;
    };
    struct Chave
    {
        size_t email = 0; // 0: none
        Telefone telefones[2];
    };

    static Telefone telefone(QStringView texto)
    {
        Telefone t;
        for (const QChar c : texto)
            if (c.isDigit() && c.unicode() < 0x80) {
                t.numero = t.numero % 1000000000000000000ULL * 10 + quint64(c.unicode() - u'0');
                t.digitos = qMin(t.digitos + 1, 19);
            }
        return t;
    }

    static QStringView aparado(QStringView texto)
    {
        while (texto.startsWith(u' '))
            texto = texto.sliced(1);
        while (texto.endsWith(u' '))
            texto.chop(1);
        return texto;
    }

    // The hash of a text case-folded. Most texts are ASCII, folded here without a copy on the heap;
    // ASCII folds the same way in both paths.
    static size_t dobrado(QStringView texto)
    {
        QVarLengthArray<char16_t, 256> ascii(texto.size());
        for (qsizetype i = 0; i < texto.size(); ++i) {
            const char16_t c = texto[i].unicode();
            if (c >= 0x80)
                return qHash(texto.toString().toCaseFolded());
            ascii[i] = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
        }
        return qHash(QStringView(ascii.constData(), ascii.size()));
    }

    static Chave chave(QStringView email, QStringView tel2, QStringView cel)
    {
        const QStringView e = aparado(email);
        return {e.isEmpty() ? 0 : dobrado(e) | 1, {telefone(tel2), telefone(cel)}};
    }

    // Phones match when one ends with the other, so "+55 11 ..." finds "(11) ...".
    static bool mesmoTelefone(const Telefone &a, const Telefone &b)
    {
        if (a.digitos == 0 || b.digitos == 0)
            return false;
        const Telefone &curto = a.digitos < b.digitos ? a : b;
        const Telefone &longo = a.digitos < b.digitos ? b : a;
        if (curto.digitos == longo.digitos)
            return curto.numero == longo.numero;
        quint64 potencia = 1;
        for (int i = 0; i < curto.digitos; ++i)
            potencia *= 10;
        return curto.digitos >= 8 && longo.numero % potencia == curto.numero;
    }

    static size_t nome(QStringView texto) { return dobrado(aparado(texto)); }

    bool existe(size_t nome, const Chave &k) const
    {
        const auto achado = porNome.constFind(nome);
        if (achado == porNome.constEnd())
            return false;
        for (const Chave &outro : *achado) {
            if (k.email != 0 && k.email == outro.email)
                return true;
            for (const Telefone &a : k.telefones)
                for (const Telefone &b : outro.telefones)
                    if (mesmoTelefone(a, b))
                        return true;
        }
        return false;
    }

    void incluir(size_t nome, const Chave &k) { porNome[nome].append(k); }

    QHash<size_t, QVarLengthArray<Chave, 1>> porNome;
};

// Saves a picture under its content's hash, so importing it again reuses the file; "" when the
// bytes are no picture the editor shows.
QString salvarFoto(const QByteArray &foto, const QString &pasta)
{
    if (foto.isEmpty() || foto.size() > LimiteFoto)
        return {};
    QBuffer dados;
    dados.setData(foto);
    dados.open(QIODevice::ReadOnly);
    QImageReader leitor(&dados);
    const QByteArray formato = leitor.format();
    static const QList<QByteArray> aceitos = {"jpeg", "jpg", "png", "gif", "bmp"};
    if (!leitor.canRead() || !aceitos.contains(formato) || !leitor.size().isValid())
        return {};
    const QString extensao = formato == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(formato);
    const QString caminho = pasta + u'/'
                            + QString::fromLatin1(QCryptographicHash::hash(foto, QCryptographicHash::Sha256).toHex().left(32))
                            + u'.' + extensao;
    if (QFileInfo(caminho).isFile())
        return caminho;
    QDir().mkpath(pasta);
    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(foto) != foto.size() || !arquivo.commit())
        return {};
    return caminho;
}

// Replaces the stored text of one column of an encoded contact.
void recodificar(QList<QPair<QString, QString>> &campos, const QString &coluna, const QString &tela)
{
    for (auto &[nome, valor] : campos)
        if (nome == coluna) {
            QString semErro;
            codificarCampo(coluna, tela, valor, semErro);
            return;
        }
}

// The picture named by a stored path, when it is a regular file of a sane size that reads as one.
QByteArray lerFoto(const QString &caminho, QByteArray &formato)
{
    const QFileInfo info(caminho);
    if (caminho.isEmpty() || !info.isFile() || info.size() > LimiteFoto)
        return {};
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        return {};
    // Read within the limit: the file may have grown since it was looked at.
    const QByteArray dados = arquivo.read(LimiteFoto + 1);
    if (dados.size() > LimiteFoto)
        return {};
    QBuffer buffer;
    buffer.setData(dados);
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer);
    if (!leitor.canRead())
        return {};
    formato = leitor.format() == "jpg" ? QByteArray("jpeg") : leitor.format();
    return dados;
}

// One prepared INSERT on SQLite itself, with the values bound: a file of 100 000 contacts costs no
// QVariant and no parameter name per value.
class Insercao
{
public:
    Insercao(QSqlDatabase &db, const QString &sql)
    {
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.data());
        if (m_db && sqlite3_prepare16_v2(m_db, sql.utf16(), int(sql.size() * 2), &m_consulta, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_consulta);
            m_consulta = nullptr;
        }
    }
    ~Insercao() { sqlite3_finalize(m_consulta); }
    Insercao(const Insercao &) = delete;
    Insercao &operator=(const Insercao &) = delete;

    bool valida() const { return m_consulta != nullptr; }

    // The texts stay alive until the row is stored. The name and group come first in `campos`; their
    // keys are bound after the columns, so the data store has no key left to fill after the file.
    bool gravar(const QList<QPair<QString, QString>> &campos, QString &erro)
    {
        const QString grupo = Banco::chaveGrupo(campos[1].second);
        // Every text in UTF-8, the file's encoding, in one buffer: Qt converts faster than SQLite does.
        qsizetype espaco = m_codificador.requiredSpace(grupo.size());
        for (const auto &campo : campos)
            espaco += m_codificador.requiredSpace(campo.second.size());
        m_utf8.resize(espaco);
        char *inicio = m_utf8.data();
        auto ligar = [&](int indice, QStringView texto) {
            char *const fim = m_codificador.appendToBuffer(inicio, texto);
            sqlite3_bind_text(m_consulta, indice, inicio, int(fim - inicio), SQLITE_STATIC);
            inicio = fim;
        };
        for (int i = 0; i < campos.size(); ++i)
            ligar(i + 1, campos[i].second);
        const QByteArray ordem = Banco::chaveOrdem(campos[0].second);
        sqlite3_bind_blob(m_consulta, int(campos.size()) + 1, ordem.constData(), int(ordem.size()), SQLITE_STATIC);
        ligar(int(campos.size()) + 2, grupo);
        const int passo = sqlite3_step(m_consulta);
        sqlite3_reset(m_consulta);
        if (passo == SQLITE_DONE)
            return true;
        erro = descricaoSqlite();
        return false;
    }

    QString descricaoSqlite() const
    {
        QSqlError sqlErro(QString(), m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString(),
                          QSqlError::StatementError, QString::number(m_db ? sqlite3_extended_errcode(m_db) : 0));
        return Banco::descricao(sqlErro);
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_consulta = nullptr;
    QStringEncoder m_codificador{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    QByteArray m_utf8;
};

} // namespace

ResultadoImportacao importarArquivo(QIODevice &arquivo, const QString &pastaFotos,
                                    const std::function<bool(qint64)> &progresso)
{
    ResultadoImportacao r;
    std::unique_ptr<LeitorContatos> leitor;
    if (pareceVcard(arquivo.peek(4096))) {
        leitor = std::make_unique<LeitorVcard>(arquivo);
    } else {
        auto csv = std::make_unique<LeitorCsv>(arquivo);
        if (!csv->cabecalhoValido()) {
            r.arquivoDeContatos = false;
            return r;
        }
        leitor = std::move(csv);
    }

    const bool gravou = Banco::escrever(
        [&](QSqlDatabase &db, QString &erro) {
            // Group names folded once, in C++: the same group in other letter case is the same group.
            QHash<QString, QString> grupos;
            {
                Leitura consulta(db, QStringLiteral("select nome from grupo"));
                while (consulta.proxima()) {
                    const QString nome = consulta.texto(0).toString();
                    grupos.insert(Textos::aparar(nome).toCaseFolded(), nome);
                }
            }
            Contatos existentes;
            {
                Leitura consulta(db, QStringLiteral("select nome, email, tel2, cel from agenda"));
                while (consulta.proxima())
                    existentes.incluir(Contatos::nome(consulta.texto(0).toString()),
                                       Contatos::chave(consulta.texto(1).toString(), consulta.texto(2).toString(),
                                                       consulta.texto(3).toString()));
            }

            QString semErro;
            QStringList colunas;
            for (const auto &campo : camposContato(DadosContato(), semErro))
                colunas << campo.first;
            Q_ASSERT(colunas.value(0) == QLatin1String("nome") && colunas.value(1) == QLatin1String("grupo"));
            colunas << QStringLiteral("ordem_nome") << QStringLiteral("chave_grupo");
            Insercao inserir(db, QStringLiteral("INSERT INTO agenda (%1) VALUES (?%2)")
                                     .arg(colunas.join(QStringLiteral(", ")),
                                          QStringLiteral(", ?").repeated(colunas.size() - 1)));
            if (!inserir.valida()) {
                erro = inserir.descricaoSqlite();
                return false;
            }
            QSqlQuery novoGrupo(db);
            novoGrupo.prepare(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"));

            ContatoLido contato;
            int lidos = 0;
            while (leitor->proximo(contato)) {
                if (progresso && ++lidos % 64 == 0 && !progresso(leitor->lidos())) {
                    r.cancelado = true;
                    return false;
                }
                const DadosContato &d = contato.dados;
                Contatos::Chave chave;
                size_t nome = 0;
                QString invalido;
                QList<QPair<QString, QString>> campos;
                if (contato.legivel) {
                    chave = Contatos::chave(d.email, d.telefone, d.celular);
                    nome = Contatos::nome(d.nome);
                    // Handed over: the fields are encoded in the buffers the reader filled.
                    campos = camposContato(std::move(contato.dados), invalido);
                }
                if (campos.isEmpty()) {
                    if (++r.ilegiveis <= 10)
                        r.linhasIlegiveis << contato.linha;
                    continue;
                }
                if (existentes.existe(nome, chave)) {
                    ++r.existentes;
                    continue;
                }
                if (const QStringView grupo = Contatos::aparado(campos[1].second); !grupo.isEmpty()) {
                    const QString dobrado = grupo.toString().toCaseFolded();
                    if (const auto achado = grupos.constFind(dobrado); achado != grupos.constEnd()) {
                        // Only the group written in other letters takes the stored name.
                        if (*achado != grupo)
                            recodificar(campos, QStringLiteral("grupo"), *achado);
                    } else {
                        novoGrupo.addBindValue(grupo.toString());
                        if (!novoGrupo.exec()) {
                            erro = Banco::descricao(novoGrupo.lastError());
                            return false;
                        }
                        grupos.insert(dobrado, grupo.toString());
                    }
                }
                if (!contato.foto.isEmpty() || !contato.fotoLigada.isEmpty()) {
                    QByteArray formato;
                    const QByteArray foto = !contato.foto.isEmpty() ? contato.foto : lerFoto(contato.fotoLigada, formato);
                    recodificar(campos, QStringLiteral("local"), salvarFoto(foto, pastaFotos));
                }
                if (!inserir.gravar(campos, erro))
                    return false;
                existentes.incluir(nome, chave);
                ++r.importados;
            }
            return true;
        },
        &r.erro);
    if (!gravou) {
        r.importados = 0;
        if (r.cancelado)
            r.erro.clear();
    }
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
    return texto;
}

bool exportarVcard(QIODevice &saida, const QSet<qint64> *somente, int &quantos, QString &erro)
{
    quantos = 0;
    Leitura consulta(Conexao(), QStringLiteral("select * from agenda order by ordem_nome"));
    if (!consulta.valida()) {
        erro = Banco::descricao(Conexao().lastError());
        return false;
    }
    const char *const nomes[] = {"código", "nome", "grupo", "tipo", "cpf", "nascimento", "pais", "estado",
                                 "cidade", "bairro", "endereco", "tel", "tel2", "cel", "email", "site",
                                 "adicionais", "local"};
    int c[std::size(nomes)];
    for (size_t i = 0; i < std::size(nomes); ++i)
        c[i] = consulta.coluna(QString::fromUtf8(nomes[i]));
    QByteArray bloco;
    bloco.reserve(80 * 1024);
    while (consulta.proxima()) {
        if (somente && !somente->contains(consulta.inteiro(c[0])))
            continue;
        const ContatoGravado contato{consulta.texto(c[1]),  consulta.texto(c[2]),  consulta.texto(c[3]),
                                     consulta.texto(c[4]),  consulta.texto(c[5]),  consulta.texto(c[6]),
                                     consulta.texto(c[7]),  consulta.texto(c[8]),  consulta.texto(c[9]),
                                     consulta.texto(c[10]), consulta.texto(c[11]), consulta.texto(c[12]),
                                     consulta.texto(c[13]), consulta.texto(c[14]), consulta.texto(c[15]),
                                     consulta.texto(c[16])};
        QByteArray formato;
        const QUtf8StringView local = consulta.texto(c[17]);
        const QByteArray foto = local.isEmpty() ? QByteArray() : lerFoto(local.toString(), formato);
        escreverCartao(bloco, contato, foto, formato);
        ++quantos;
        if (bloco.size() >= 64 * 1024) {
            if (saida.write(bloco) != bloco.size()) {
                erro = saida.errorString();
                return false;
            }
            bloco.resize(0); // keeps its memory for the next block
        }
    }
    if (saida.write(bloco) != bloco.size()) {
        erro = saida.errorString();
        return false;
    }
    return true;
}

QString pastaFotos()
{
    const QString banco = QUrl(Conexao().databaseName()).toLocalFile();
    return QFileInfo(banco.isEmpty() ? Banco::caminhoLocal() : banco).absolutePath() + QStringLiteral("/fotos");
}
