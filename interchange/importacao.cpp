#include "importacao.h"

#include "banco.h"
#include "csvcontatos.h"
#include "dadoscontato.h"
#include "fotos.h"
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
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryFile>
#include <QUrl>

#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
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

// Whether the clean absolute path `caminho` lies inside the folder `pasta`.
bool dentroDe(const QString &caminho, const QString &pasta)
{
    return !pasta.isEmpty() && caminho.size() > pasta.size() && caminho.startsWith(pasta)
           && (pasta.endsWith(u'/') || caminho[pasta.size()] == u'/');
}

// The picture `local` names (a file, or one kept in the agenda), when it is of a sane size and reads as
// one; `modo` gets a file's permission bits. A file is opened without waiting: a pipe or a device is
// refused, never read.
QByteArray lerFoto(const QString &local, QByteArray &formato, mode_t *modo = nullptr)
{
    const QByteArray dados = Banco::lerFoto(local, LimiteFoto, modo);
    QBuffer buffer;
    buffer.setData(dados);
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer);
    if (dados.isEmpty() || !leitor.canRead())
        return {};
    formato = leitor.format() == "jpg" ? QByteArray("jpeg") : leitor.format();
    return dados;
}

// The folder of the file being imported, as named and with its links resolved. A card's linked
// picture is read only from there, which is how programs export cards with their pictures: a card
// must never make the import read, and copy beside a shared database, the person's other files.
struct PastaImportada
{
    QString nomeada;
    QString real;

    explicit PastaImportada(const QString &arquivo)
    {
        if (!arquivo.isEmpty()) {
            const QFileInfo info(arquivo);
            nomeada = QDir::cleanPath(info.absolutePath());
            real = info.canonicalPath();
        }
    }

    QByteArray lerLigada(const QString &ligada, mode_t &modo) const
    {
        const QString caminho = QDir::cleanPath(ligada);
        // Judged by the name first: nothing outside the folder is looked at, not even its links.
        if (real.isEmpty() || (!dentroDe(caminho, nomeada) && !dentroDe(caminho, real)))
            return {};
        // A link inside that leads out is refused; what is opened is the file the link led to.
        const QString resolvido = QFileInfo(caminho).canonicalFilePath();
        QByteArray formato;
        return dentroDe(resolvido, real) ? lerFoto(resolvido, formato, &modo) : QByteArray();
    }
};

// The name an imported picture is kept under, after its content, so that importing it again reuses
// it; "" when the bytes are no picture the editor shows.
QString nomeDaFoto(const QByteArray &foto)
{
    if (foto.isEmpty() || foto.size() > LimiteFoto)
        return {};
    QBuffer dados;
    dados.setData(foto);
    dados.open(QIODevice::ReadOnly);
    QImageReader leitor(&dados);
    const QByteArray formato = leitor.format();
    static const QList<QByteArray> aceitos = {"jpeg", "jpg", "png", "gif", "bmp", "webp"};
    if (!leitor.canRead() || !aceitos.contains(formato) || !leitor.size().isValid())
        return {};
    const QString extensao = formato == "jpeg" ? QStringLiteral("jpg") : QString::fromLatin1(formato);
    return QString::fromLatin1(QCryptographicHash::hash(foto, QCryptographicHash::Sha256).toHex().left(32)) + u'.'
           + extensao;
}

// A few hundred contacts read, told apart and encoded on the reading thread. Every text of their rows
// is in one UTF-8 buffer, so that handing a batch over, and freeing it on the other thread, costs a
// few allocations rather than a score a contact.
struct Lote
{
    enum class Estado { Ilegivel, Existente, Novo };
    struct Contato
    {
        int linha = 0;
        qint64 lidos = 0; // bytes of the file read up to its end
        Estado estado = Estado::Ilegivel;
        bool semCampo = false; // some values went to its notes
        // Where the texts of a new one are in `utf8`: the columns, then the name's sort key.
        qsizetype inicio = 0;
        QVarLengthArray<qsizetype, 20> fins;
    };

    // The texts of contact `i`, in the order of `fins`.
    QVarLengthArray<QByteArrayView, 20> textos(size_t i) const
    {
        QVarLengthArray<QByteArrayView, 20> vistas;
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

// Reads the file on a thread of its own, a few batches ahead of the caller, who stores them: reading
// a file takes about as long as storing it, and the two run side by side. This thread also tells the
// contacts already there (`existentes`, then those read before) from the new ones, and reads and saves
// the pictures of the new ones, so nothing waits on a file once the agenda is being written.
class LeituraAntecipada
{
public:
    LeituraAntecipada(LeitorContatos &leitor, Contatos existentes, const PastaImportada &pasta,
                      Banco::FotosImportadas &fotos)
        : m_leitor(leitor), m_existentes(std::move(existentes)), m_pasta(pasta), m_fotos(fotos), m_linha([this] { ler(); })
    {
    }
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
    // At most two batches wait, each closed at a few hundred contacts or a few megabytes of texts:
    // memory stays bounded whatever the file's size, and a cancel is heard soon.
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

    QString foto(const ContatoLido &lido)
    {
        mode_t modo = 0777;
        const QByteArray foto = !lido.foto.isEmpty()          ? lido.foto
                                : lido.fotoLigada.isEmpty() ? QByteArray()
                                                            : m_pasta.lerLigada(lido.fotoLigada, modo);
        const QString nome = nomeDaFoto(foto);
        return nome.isEmpty() ? QString() : m_fotos.guardar(foto, nome, modo);
    }

    void preparar(ContatoLido lido, Lote &lote)
    {
        Lote::Contato &contato = lote.contatos.emplace_back();
        contato.inicio = lote.utf8.size();
        contato.linha = lido.linha;
        contato.lidos = m_leitor.lidos();
        if (!lido.legivel)
            return;
        const size_t nome = Contatos::nome(lido.dados.nome);
        const Contatos::Chave chave = Contatos::chave(lido.dados.email, lido.dados.telefone, lido.dados.celular);
        QString invalido;
        // Handed over: the fields are encoded in the buffers the reader filled.
        QList<QPair<QString, QString>> campos = camposContato(std::move(lido.dados), invalido);
        if (campos.isEmpty())
            return;
        if (m_existentes.existe(nome, chave)) {
            contato.estado = Lote::Estado::Existente;
            return;
        }
        m_existentes.incluir(nome, chave);
        contato.estado = Lote::Estado::Novo;
        contato.semCampo = lido.semCampoProprio;
        for (auto &[coluna, valor] : campos) {
            if (coluna == QLatin1String("local"))
                valor = foto(lido);
            acrescentar(lote, valor);
            contato.fins.append(lote.utf8.size());
        }
        lote.utf8 += Banco::chaveOrdem(campos[0].second);
        contato.fins.append(lote.utf8.size());
    }

    void ler()
    {
        ContatoLido lido;
        Lote lote;
        for (bool mais = true; mais;) {
            mais = m_leitor.proximo(lido);
            if (mais) {
                preparar(std::move(lido), lote);
                if (lote.contatos.size() < ContatosLote && lote.utf8.size() < BytesLote)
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
        }
    }

    LeitorContatos &m_leitor;
    Contatos m_existentes;
    const PastaImportada &m_pasta;
    Banco::FotosImportadas &m_fotos;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
    std::mutex m_trava;
    std::condition_variable m_mudou;
    std::deque<Lote> m_fila;
    bool m_fim = false;
    bool m_parar = false;
    // Last: the thread starts once every member above is built.
    std::thread m_linha;
};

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

bool exportarVcard(QIODevice &saida, const QSet<qint64> *somente, int &quantos, QString &erro)
{
    quantos = 0;
    Leitura consulta(Conexao(), QStringLiteral("select * from agenda order by ") + QString::fromUtf8(OrdemDosContatos));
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
