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

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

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

    // The texts of one row: its columns in the order of the statement, the name's sort key (a blob)
    // last but one. They stay alive until the row is stored.
    bool gravar(std::span<const QByteArrayView> textos, QString &erro)
    {
        const int chaveOrdem = int(textos.size()) - 2;
        for (int i = 0; i < int(textos.size()); ++i) {
            // Never a null pointer, which SQLite would store as NULL.
            const char *const t = textos[size_t(i)].data() ? textos[size_t(i)].data() : "";
            const int tamanho = int(textos[size_t(i)].size());
            if (i == chaveOrdem)
                sqlite3_bind_blob(m_consulta, i + 1, t, tamanho, SQLITE_STATIC);
            else
                sqlite3_bind_text(m_consulta, i + 1, t, tamanho, SQLITE_STATIC);
        }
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
};

// A few hundred contacts read and encoded on the reading thread. Every text of their rows is in one
// UTF-8 buffer, so that handing a batch over, and freeing it on the other thread, costs a few
// allocations rather than a score a contact.
struct Lote
{
    struct Contato
    {
        int linha = 0;
        qint64 lidos = 0; // bytes of the file read up to its end
        bool legivel = false;
        size_t nome = 0;
        Contatos::Chave chave;
        // Where its texts are in `utf8`: the columns, then the name's sort key, one after another.
        qsizetype inicio = 0;
        QVarLengthArray<qsizetype, 20> fins;
        QByteArray foto;
        QString fotoLigada;
    };

    // The texts of contact `i`, in the order of `fins`.
    QVarLengthArray<QByteArrayView, 21> textos(size_t i) const
    {
        QVarLengthArray<QByteArrayView, 21> vistas;
        qsizetype inicio = contatos[i].inicio;
        for (const qsizetype fim : contatos[i].fins) {
            vistas.append(QByteArrayView(utf8).sliced(inicio, fim - inicio));
            inicio = fim;
        }
        return vistas;
    }

    QByteArray utf8;
    std::vector<Contato> contatos;
};

// Reads and encodes the file on a thread of its own, a few batches ahead of the caller, who stores
// them: reading a file takes about as long as storing it, and the two run side by side.
class LeituraAntecipada
{
public:
    explicit LeituraAntecipada(LeitorContatos &leitor) : m_leitor(leitor), m_linha([this] { ler(); }) {}
    ~LeituraAntecipada()
    {
        {
            const std::lock_guard trava(m_trava);
            m_parar = true;
        }
        m_mudou.notify_all();
        m_linha.join();
    }
    LeituraAntecipada(const LeituraAntecipada &) = delete;
    LeituraAntecipada &operator=(const LeituraAntecipada &) = delete;

    // The next batch in the file's order; false after the last one.
    bool proximo(Lote &lote)
    {
        {
            std::unique_lock trava(m_trava);
            m_mudou.wait(trava, [this] { return !m_fila.empty() || m_fim; });
            if (m_fila.empty())
                return false;
            lote = std::move(m_fila.front());
            m_fila.pop_front();
        }
        m_mudou.notify_all();
        return true;
    }

private:
    // At most two batches wait, each closed at a few hundred contacts or a few megabytes of texts and
    // pictures: memory stays bounded whatever the file's size, and a cancel is heard soon.
    static constexpr size_t ContatosLote = 256;
    static constexpr qsizetype BytesLote = 4 * 1024 * 1024;
    static constexpr size_t LotesNaFila = 2;

    void acrescentar(Lote &lote, QStringView texto)
    {
        const qsizetype antes = lote.utf8.size();
        lote.utf8.resize(antes + m_utf8.requiredSpace(texto.size()));
        char *const fim = m_utf8.appendToBuffer(lote.utf8.data() + antes, texto);
        lote.utf8.truncate(fim - lote.utf8.constData());
    }

    void preparar(ContatoLido lido, Lote &lote)
    {
        Lote::Contato &contato = lote.contatos.emplace_back();
        contato.inicio = lote.utf8.size();
        contato.linha = lido.linha;
        contato.lidos = m_leitor.lidos();
        if (!lido.legivel)
            return;
        const DadosContato &d = lido.dados;
        contato.chave = Contatos::chave(d.email, d.telefone, d.celular);
        contato.nome = Contatos::nome(d.nome);
        QString invalido;
        // Handed over: the fields are encoded in the buffers the reader filled.
        const QList<QPair<QString, QString>> campos = camposContato(std::move(lido.dados), invalido);
        if (campos.isEmpty())
            return;
        contato.legivel = true;
        for (const auto &campo : campos) {
            acrescentar(lote, campo.second);
            contato.fins.append(lote.utf8.size());
        }
        lote.utf8 += Banco::chaveOrdem(campos[0].second);
        contato.fins.append(lote.utf8.size());
        contato.foto = std::move(lido.foto);
        contato.fotoLigada = std::move(lido.fotoLigada);
    }

    void ler()
    {
        ContatoLido lido;
        Lote lote;
        qsizetype fotos = 0;
        for (bool mais = true; mais;) {
            mais = m_leitor.proximo(lido);
            if (mais) {
                preparar(std::move(lido), lote);
                fotos += lote.contatos.back().foto.size();
                if (lote.contatos.size() < ContatosLote && lote.utf8.size() + fotos < BytesLote)
                    continue;
            }
            {
                std::unique_lock trava(m_trava);
                m_mudou.wait(trava, [this] { return m_parar || m_fila.size() < LotesNaFila; });
                if (m_parar)
                    return;
                if (!lote.contatos.empty())
                    m_fila.push_back(std::move(lote));
                m_fim = !mais;
            }
            m_mudou.notify_all();
            lote = Lote();
            fotos = 0;
        }
    }

    LeitorContatos &m_leitor;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::mutex m_trava;
    std::condition_variable m_mudou;
    std::deque<Lote> m_fila;
    bool m_fim = false;
    bool m_parar = false;
    // Last: the thread starts once every member above is built.
    std::thread m_linha;
};

// The groups of the agenda, matched without regard to case, and what each group text of the file is
// stored as, in UTF-8: a file names a few groups many times.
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
        // Looked up without a copy of the text.
        if (const auto visto = m_vistos.constFind(QByteArray::fromRawData(texto.data(), texto.size()));
            visto != m_vistos.constEnd())
            return *visto;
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
        return *m_vistos.insert(texto.toByteArray(), {gravado.toUtf8(), Banco::chaveGrupo(gravado).toUtf8()});
    }

private:
    QHash<QString, QString> m_nomes; // stored name by its folded form
    QHash<QByteArray, Gravado> m_vistos;
    QSqlQuery m_novo;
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
            LeituraAntecipada leitura(*leitor);
            Grupos grupos(db);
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

            const qsizetype local = colunas.indexOf(QStringLiteral("local"));
            Lote lote;
            int vistos = 0;
            while (leitura.proximo(lote)) {
                for (size_t i = 0; i < lote.contatos.size(); ++i) {
                    const Lote::Contato &contato = lote.contatos[i];
                    if (progresso && ++vistos % 64 == 0 && !progresso(contato.lidos)) {
                        r.cancelado = true;
                        return false;
                    }
                    if (!contato.legivel) {
                        if (++r.ilegiveis <= 10)
                            r.linhasIlegiveis << contato.linha;
                        continue;
                    }
                    if (existentes.existe(contato.nome, contato.chave)) {
                        ++r.existentes;
                        continue;
                    }
                    QVarLengthArray<QByteArrayView, 21> textos = lote.textos(i);
                    const std::optional<Grupos::Gravado> grupo = grupos.gravar(textos[1], erro);
                    if (!grupo)
                        return false;
                    textos[1] = grupo->texto;
                    textos.append(grupo->chave);
                    QByteArray caminhoFoto; // bound with the row
                    if (!contato.foto.isEmpty() || !contato.fotoLigada.isEmpty()) {
                        QByteArray formato;
                        const QByteArray foto = !contato.foto.isEmpty() ? contato.foto : lerFoto(contato.fotoLigada, formato);
                        QString caminho;
                        QString semErro;
                        codificarCampo(QStringLiteral("local"), salvarFoto(foto, pastaFotos), caminho, semErro);
                        caminhoFoto = caminho.toUtf8();
                        textos[local] = caminhoFoto;
                    }
                    if (!inserir.gravar(textos, erro))
                        return false;
                    existentes.incluir(contato.nome, contato.chave);
                    ++r.importados;
                }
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
