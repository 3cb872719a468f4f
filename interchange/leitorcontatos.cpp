#include "leitorcontatos.h"

#include "dadoscontato.h"
#include "textos.h"

#include <QDate>
#include <QIODevice>
#include <QLatin1String>
#include <QStringDecoder>

#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstring>
#include <optional>

bool temNome(QStringView nome)
{
    return std::any_of(nome.begin(), nome.end(), [](QChar c) { return c != u' '; });
}

LinhasArquivo::LinhasArquivo(QIODevice &entrada, qsizetype limite)
    : m_entrada(entrada), m_conversao(dynamic_cast<const EntradaUtf8 *>(&entrada)), m_limite(limite)
{
}

qint64 LinhasArquivo::lidos() const
{
    return m_conversao ? m_conversao->naFonte(m_lidos) : m_lidos;
}

EntradaUtf8::EntradaUtf8(QIODevice &fonte, QStringConverter::Encoding codificacao)
    : m_fonte(fonte), m_decodificador(codificacao)
{
}

qint64 EntradaUtf8::naFonte(qint64 lidos) const
{
    return m_escritos == 0 ? 0 : qint64(double(lidos) * double(m_daFonte) / double(m_escritos));
}

qint64 EntradaUtf8::readData(char *dados, qint64 maximo)
{
    while (m_posicao >= m_convertido.size()) {
        const QByteArray bloco = m_fonte.read(64 * 1024);
        if (bloco.isEmpty())
            return 0; // the end, as the readers take an empty read
        m_daFonte += bloco.size();
        m_convertido = QString(m_decodificador.decode(bloco)).toUtf8();
        m_posicao = 0;
    }
    const qint64 quantos = qMin<qint64>(maximo, m_convertido.size() - m_posicao);
    memcpy(dados, m_convertido.constData() + m_posicao, size_t(quantos));
    m_posicao += quantos;
    m_escritos += quantos;
    return quantos;
}

QIODevice &entradaUtf8(QIODevice &arquivo, std::unique_ptr<EntradaUtf8> &conversao)
{
    const QByteArray inicio = arquivo.peek(4096);
    std::optional<QStringConverter::Encoding> codificacao;
    if (inicio.startsWith("\xFF\xFE") && !inicio.startsWith(QByteArrayView("\xFF\xFE\0\0", 4))) {
        codificacao = QStringConverter::Utf16LE;
    } else if (inicio.startsWith("\xFE\xFF")) {
        codificacao = QStringConverter::Utf16BE;
    } else if (inicio.size() >= 4) {
        // Without a mark: the letters of a contact file's first lines are ASCII, one byte of each
        // pair zero. A text of single bytes has no zero at all.
        const qsizetype unidades = inicio.size() / 2;
        qsizetype zerosPrimeiro = 0, zerosSegundo = 0; // zero bytes first and second in their pair
        for (qsizetype i = 0; i + 1 < inicio.size(); i += 2) {
            zerosPrimeiro += inicio[i] == 0;
            zerosSegundo += inicio[i + 1] == 0;
        }
        if (zerosSegundo * 2 >= unidades && zerosPrimeiro * 20 < unidades)
            codificacao = QStringConverter::Utf16LE;
        else if (zerosPrimeiro * 2 >= unidades && zerosSegundo * 20 < unidades)
            codificacao = QStringConverter::Utf16BE;
    }
    if (!codificacao)
        return arquivo;
    conversao = std::make_unique<EntradaUtf8>(arquivo, *codificacao);
    conversao->open(QIODevice::ReadOnly);
    return *conversao;
}

bool LinhasArquivo::proxima(QByteArray &linha, bool &cortada)
{
    linha.resize(0);
    cortada = false;
    bool leu = false;
    for (;;) {
        if (m_posicao >= m_bloco.size()) {
            m_bloco = m_entrada.read(64 * 1024);
            m_posicao = 0;
            if (m_bloco.isEmpty())
                break;
        }
        leu = true;
        const qsizetype quebra = m_bloco.indexOf('\n', m_posicao);
        const qsizetype fim = quebra < 0 ? m_bloco.size() : quebra;
        // Past the limit the rest of the line is skipped, never held.
        const qsizetype cabe = qMin(fim - m_posicao, m_limite - linha.size());
        // Grown and copied by hand: append() goes through the general insert for every line.
        const qsizetype tinha = linha.size();
        linha.resize(tinha + cabe);
        memcpy(linha.data() + tinha, m_bloco.constData() + m_posicao, size_t(cabe));
        cortada = cortada || cabe < fim - m_posicao;
        m_lidos += (quebra < 0 ? fim : fim + 1) - m_posicao;
        m_posicao = quebra < 0 ? fim : fim + 1;
        if (quebra >= 0)
            break;
    }
    if (!leu)
        return false;
    ++m_numero;
    if (linha.endsWith('\r'))
        linha.chop(1);
    if (m_numero == 1 && linha.startsWith("\xEF\xBB\xBF"))
        linha.remove(0, 3);
    return true;
}

namespace {

bool ascii(QByteArrayView bytes)
{
    unsigned char bits = 0;
    for (const char c : bytes)
        bits |= static_cast<unsigned char>(c);
    return bits < 0x80;
}

} // namespace

QString decodificar(QByteArrayView bytes, QByteArrayView charset)
{
    if (bytes.isEmpty())
        return {};
    // Most values are ASCII, widened at once. One unit to spare: the stored form appends a blank to
    // most texts, in this buffer.
    if (ascii(bytes)) {
        QString texto;
        texto.reserve(bytes.size() + 1);
        texto.append(QLatin1String(bytes));
        return texto;
    }
    // Bytes that are valid UTF-8 are taken as such whatever the label: phones mislabel it often, and
    // real Latin-1 text almost never forms UTF-8 sequences. Their text is shorter than the bytes, so
    // its buffer has room for the blank.
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    if (!charset.isEmpty()) {
        const QByteArray nome = charset.toByteArray().toLower();
        // Latin-1 in a contact file is written by Windows programs, which mean Windows-1252.
        const char *real = nome == "iso-8859-1" || nome == "latin1" || nome == "us-ascii" ? "windows-1252"
                                                                                           : nome.constData();
        QStringDecoder decodificador(real, QStringDecoder::Flag::Stateless);
        if (decodificador.isValid()) {
            QString texto = decodificador.decode(bytes);
            if (!decodificador.hasError())
                return texto;
        }
    }
    QStringDecoder windows("windows-1252", QStringDecoder::Flag::Stateless);
    return windows.isValid() ? QString(windows.decode(bytes)) : QString::fromLatin1(bytes);
}

namespace {

struct FecharDetector
{
    void operator()(UCharsetDetector *d) const { ucsdet_close(d); }
};

// Latin-1 and Windows-1252 read the letters alike; the detector tells them apart from the others.
bool ocidental(QByteArrayView nome)
{
    for (const char *n : {"ISO-8859-1", "windows-1252", "ISO-8859-15"})
        if (nome.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool valido1252(QByteArrayView bytes)
{
    // The five bytes Windows-1252 leaves without a character.
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    });
}

} // namespace

QByteArray charsetProvavel(QByteArrayView amostra)
{
    UErrorCode erro = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, FecharDetector> detector(ucsdet_open(&erro));
    QByteArray nome;
    int confianca = 0;
    int ocidentalConfianca = 0; // of the best Western answer
    if (U_SUCCESS(erro)) {
        ucsdet_setText(detector.get(), amostra.data(), int32_t(qMin<qsizetype>(amostra.size(), INT32_MAX)), &erro);
        int32_t quantos = 0;
        const UCharsetMatch **achados = ucsdet_detectAll(detector.get(), &quantos, &erro);
        for (int32_t i = 0; U_SUCCESS(erro) && i < quantos; ++i) {
            const QByteArray n = ucsdet_getName(achados[i], &erro);
            const int c = ucsdet_getConfidence(achados[i], &erro);
            if (i == 0)
                nome = n, confianca = c;
            if (ocidental(n))
                ocidentalConfianca = qMax(ocidentalConfianca, c);
        }
        if (U_FAILURE(erro))
            nome.clear();
    }
    if (!nome.isEmpty() && !QStringDecoder(nome.constData()).isValid())
        nome.clear();
    // The detector gives the single-byte charsets of other scripts little confidence, even for a page
    // of text; what counts is how far ahead of the Western ones it puts them.
    if (!nome.isEmpty() && !ocidental(nome) && confianca >= 20 && confianca >= ocidentalConfianca + 10)
        return nome;
    // Not Windows-1252: the detector's guess, however unsure.
    if (!valido1252(amostra))
        return nome;
    const bool c1 = std::any_of(amostra.begin(), amostra.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b >= 0x80 && b < 0xA0;
    });
    return !c1 && amostra.contains('\xA4') ? QByteArray("ISO-8859-15") : QByteArray("windows-1252");
}

void SemCampo::acrescentar(Tipo tipo, const QString &rotulo, QString valor)
{
    valor.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    valor = valor.trimmed().replace(u'\n', QLatin1String(", "));
    if (!valor.isEmpty())
        m_linhas.append({tipo, rotulo + QLatin1String(": ") + valor});
}

QString SemCampo::juntar(QStringList &notas)
{
    // Most entries have no such value: an empty list is never touched, since a write access would
    // allocate it.
    if (!m_linhas.isEmpty()) {
        std::stable_sort(m_linhas.begin(), m_linhas.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        for (auto &linha : m_linhas)
            notas << std::move(linha.second);
        m_linhas.clear();
    }
    if (notas.size() == 1)
        return notas.takeFirst();
    QString texto = notas.join(u'\n');
    notas.clear();
    return texto;
}

namespace {

// The type words of `tipos`, each split at what is not a letter or a digit and folded: "Work Fax" is
// "work" and "fax". Split by hand: every phone of every card is labelled.
QStringList palavras(const QStringList &tipos)
{
    QStringList todas;
    for (const QString &tipo : tipos) {
        QString palavra;
        for (const QChar c : tipo) {
            if (c.isLetterOrNumber()) {
                palavra += c.toCaseFolded();
            } else if (!palavra.isEmpty()) {
                todas << palavra;
                palavra.clear();
            }
        }
        if (!palavra.isEmpty())
            todas << palavra;
    }
    return todas;
}

bool algum(const QStringList &palavras, std::initializer_list<const char *> procuradas)
{
    for (const char *p : procuradas)
        if (palavras.contains(QLatin1String(p)))
            return true;
    return false;
}

} // namespace

QString rotuloComLugar(const QString &base, const QStringList &tipos)
{
    const QStringList p = palavras(tipos);
    QStringList lugares;
    if (algum(p, {"work", "business", "comercial", "trabalho", "office"}))
        lugares << QStringLiteral("trabalho");
    if (algum(p, {"home", "residencial", "casa", "personal", "pessoal"}))
        lugares << QStringLiteral("casa");
    if (algum(p, {"other", "outro", "outra"}))
        lugares << QStringLiteral("outro");
    return lugares.isEmpty() ? base : base + QLatin1String(" (") + lugares.join(QLatin1String(", ")) + u')';
}

QString rotuloTelefone(const QStringList &tipos)
{
    const QStringList p = palavras(tipos);
    const QString base = algum(p, {"fax"})                                ? QStringLiteral("Fax")
                         : algum(p, {"pager", "bip"})                      ? QStringLiteral("Pager")
                         : algum(p, {"cell", "cellular", "mobile", "celular", "movel"}) ? QStringLiteral("Celular")
                                                                          : QStringLiteral("Telefone");
    return rotuloComLugar(base, tipos);
}

TipoTelefone tipoTelefone(const QString &rotulo)
{
    return rotulo.startsWith(QLatin1String("Celular"))    ? TipoTelefone::Celular
           : rotulo.startsWith(QLatin1String("Telefone")) ? TipoTelefone::Voz
                                                          : TipoTelefone::Outro;
}

QString dataLegivel(const QString &texto)
{
    const QDate data = Textos::lerDataContato(texto.toLatin1());
    return data.isValid() ? dataLegivel(data) : texto.trimmed();
}

QString dataLegivel(const QDate &data)
{
    const QString tela = Textos::dataTela(data);
    return data.year() == Textos::AnoSemAno ? tela.first(5) : tela;
}
