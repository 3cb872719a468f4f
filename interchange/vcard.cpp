#include "vcard.h"

#include "textos.h"

#include <QDate>
#include <QDir>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace {

// The lengths first: most calls compare texts of other lengths.
bool igual(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
}

bool contemSemCaixa(QByteArrayView texto, QByteArrayView procurado)
{
    const char inicial = procurado.front();
    for (qsizetype i = 0; i + procurado.size() <= texto.size(); ++i)
        if ((texto[i] | 0x20) == (inicial | 0x20) && igual(texto.sliced(i, procurado.size()), procurado))
            return true;
    return false;
}

// Calls `cada` with each piece of `texto` split at `separador` outside double quotes.
template <class Cada>
void partes(QByteArrayView texto, char separador, Cada cada)
{
    bool aspas = false;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == '"') {
            aspas = !aspas;
        } else if (texto[i] == separador && !aspas) {
            cada(texto.sliced(inicio, i - inicio));
            inicio = i + 1;
        }
    }
    cada(texto.sliced(inicio));
}

QByteArrayView semAspas(QByteArrayView valor)
{
    valor = valor.trimmed();
    if (valor.size() >= 2 && valor.startsWith('"') && valor.endsWith('"'))
        valor = valor.sliced(1, valor.size() - 2);
    return valor;
}

int hexa(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void decodificarQP(QByteArrayView texto, QByteArray &saida)
{
    saida.resize(0);
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == '=' && i + 2 < texto.size() && hexa(texto[i + 1]) >= 0 && hexa(texto[i + 2]) >= 0) {
            saida += char(hexa(texto[i + 1]) * 16 + hexa(texto[i + 2]));
            i += 2;
        } else {
            saida += texto[i];
        }
    }
}

// Values of the 2.1 bare parameter form, by the parameter they stand for.
QByteArrayView nomeDoParametroNu(QByteArrayView valor)
{
    for (const char *codificacao : {"QUOTED-PRINTABLE", "BASE64", "B", "8BIT", "7BIT"})
        if (igual(valor, codificacao))
            return "ENCODING";
    for (const char *tipoValor : {"INLINE", "URL", "URI", "CONTENT-ID", "CID"})
        if (igual(valor, tipoValor))
            return "VALUE";
    return "TYPE";
}

// Calls `cada` with each piece of `texto` split at an unescaped `separador`; the pieces keep their
// escapes. `cada` returns false to stop.
template <class Vista, class Caractere, class Cada>
void dividir(Vista texto, Caractere separador, Cada cada)
{
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == u'\\') {
            ++i;
        } else if (texto[i] == separador) {
            if (!cada(texto.sliced(inicio, i - inicio)))
                return;
            inicio = i + 1;
        }
    }
    cada(texto.sliced(qMin(inicio, texto.size())));
}

// Appends `texto` with its escapes undone; the runs between escapes go in at once.
void desescaparEm(QStringView texto, QString &saida)
{
    qsizetype inicio = 0;
    for (qsizetype i = 0; i + 1 < texto.size(); ++i) {
        if (texto[i] != u'\\')
            continue;
        saida += texto.sliced(inicio, i - inicio);
        const QChar seguinte = texto[++i];
        if (seguinte == u'n' || seguinte == u'N') {
            saida += u'\n';
        } else if (seguinte == u',' || seguinte == u';' || seguinte == u'\\' || seguinte == u':' || seguinte == u'"') {
            saida += seguinte;
        } else { // A Windows path in a 2.1 note keeps its backslash.
            saida += u'\\';
            saida += seguinte;
        }
        inicio = i + 1;
    }
    saida += texto.sliced(inicio);
}

QString desescapar(QStringView texto)
{
    QString saida;
    saida.reserve(texto.size() + 1); // the stored form's blank
    desescaparEm(texto, saida);
    return saida;
}

// Trimmed in its own buffer; most texts have no blank at either end and are left as they are.
QString semBrancos(QString texto)
{
    if (!texto.isEmpty() && (texto.front().isSpace() || texto.back().isSpace()))
        return std::move(texto).trimmed();
    return texto;
}

QString textoBruto(const PropriedadeVcard &p)
{
    return decodificar(p.valor, p.parametro("CHARSET"));
}

QString texto(const PropriedadeVcard &p)
{
    // The blanks around a value are dropped before it is decoded, and the bytes tell whether there is
    // anything to undo: most values are decoded once and kept in that buffer.
    const QByteArrayView valor = p.valor.trimmed();
    if (valor.isEmpty())
        return {};
    QString t = decodificar(valor, p.parametro("CHARSET"));
    if (valor.contains('\\'))
        t = desescapar(t);
    // Notes keep one kind of line break, as the editor writes them.
    if (valor.contains('\r'))
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return semBrancos(std::move(t));
}

// One component of a structured value: its values joined with ", ", escapes undone, without blanks.
QString componente(QString parte)
{
    // A line break keeps the one kind the notes keep.
    if (parte.contains(u'\r'))
        parte.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (!parte.contains(u'\\') && !parte.contains(u','))
        return semBrancos(std::move(parte));
    QString valores;
    valores.reserve(parte.size() + 1); // the stored form's blank
    dividir(QStringView(parte), u',', [&](QStringView valor) {
        const qsizetype antes = valores.size();
        if (antes > 0)
            valores += QLatin1String(", ");
        const qsizetype inicio = valores.size();
        desescaparEm(valor, valores);
        // The value just appended, without its blanks; an empty one takes its separator back.
        qsizetype fim = valores.size();
        while (fim > inicio && valores.at(fim - 1).isSpace())
            --fim;
        qsizetype comeco = inicio;
        while (comeco < fim && valores.at(comeco).isSpace())
            ++comeco;
        if (comeco == fim) {
            valores.truncate(antes);
        } else {
            valores.truncate(fim);
            valores.remove(inicio, comeco - inicio);
        }
        return true;
    });
    return valores;
}

// The components of a structured value (N, ADR, ORG) in `resultado`.
void componentes(QByteArrayView valor, QByteArrayView charset, QStringList &resultado)
{
    resultado.clear();
    // UTF-8 is split as bytes and each component decoded on its own, into the buffer it is kept in:
    // no byte of a multi-byte sequence is a ';' or a backslash.
    if (valor.isValidUtf8()) {
        dividir(valor, ';', [&](QByteArrayView parte) {
            resultado << componente(decodificar(parte.trimmed()));
            return true;
        });
        return;
    }
    const QString bruto = decodificar(valor, charset);
    dividir(QStringView(bruto), u';', [&](QStringView parte) {
        resultado << componente(parte.toString());
        return true;
    });
}

// Whether bytes start as a picture does: PNG, JPEG, GIF, BMP or WebP.
bool assinaturaDeFoto(QByteArrayView bytes)
{
    return bytes.startsWith("\x89PNG") || bytes.startsWith("\xFF\xD8\xFF") || bytes.startsWith("GIF8")
           || bytes.startsWith("BM") || (bytes.startsWith("RIFF") && bytes.sliced(qMin<qsizetype>(8, bytes.size())).startsWith("WEBP"));
}

QByteArray fotoDe(const PropriedadeVcard &p)
{
    const QByteArrayView dados = p.valor.trimmed();
    if (p.temParametro("ENCODING", "B") || p.temParametro("ENCODING", "BASE64"))
        return QByteArray::fromBase64(dados.toByteArray());
    // vCard 4.0 embeds it as a data: address, whose comma some writers escape.
    if (dados.size() > 5 && igual(dados.first(5), "data:")) {
        const qsizetype virgula = dados.indexOf(',');
        const qsizetype fim = virgula > 0 && dados[virgula - 1] == '\\' ? virgula - 1 : virgula;
        if (fim >= 7 && igual(dados.sliced(fim - 7, 7), ";base64"))
            return QByteArray::fromBase64(dados.sliced(virgula + 1).toByteArray());
        return {};
    }
    // Some writers leave out the ENCODING of a picture in base64: its first bytes tell it.
    if (assinaturaDeFoto(QByteArray::fromBase64(dados.first(qMin<qsizetype>(16, dados.size())).toByteArray())))
        return QByteArray::fromBase64(dados.toByteArray());
    return {};
}

// The TYPE values of a property, as text: "WORK", "cell".
QStringList tiposDe(const PropriedadeVcard &p)
{
    QStringList tipos;
    for (const auto &[chave, valor] : p.parametros)
        if (igual(chave, "TYPE"))
            tipos << QString::fromLatin1(valor);
    return tipos;
}

// The values of a list property (CATEGORIES, NICKNAME), each with its escapes undone and trimmed.
QStringList valoresDe(const PropriedadeVcard &p)
{
    QStringList valores;
    dividir(QStringView(textoBruto(p)), u',', [&](QStringView valor) {
        if (QString v = semBrancos(desescapar(valor)); !v.isEmpty())
            valores << std::move(v);
        return true;
    });
    return valores;
}

// Instant messaging addresses of the older cards, one property for each service.
QString servicoDe(QByteArrayView nome)
{
    static const std::pair<const char *, const char *> servicos[] = {
        {"X-AIM", "AIM"}, {"X-ICQ", "ICQ"}, {"X-JABBER", "Jabber"}, {"X-MSN", "MSN"}, {"X-YAHOO", "Yahoo"},
        {"X-SKYPE", "Skype"}, {"X-SKYPE-USERNAME", "Skype"}, {"X-GOOGLE-TALK", "Google Talk"},
        {"X-GTALK", "Google Talk"}, {"X-QQ", "QQ"}, {"X-GADUGADU", "Gadu-Gadu"}, {"X-TWITTER", "Twitter"},
    };
    for (const auto &[propriedade, servico] : servicos)
        if (igual(nome, propriedade))
            return QString::fromLatin1(servico);
    return {};
}

bool ehAniversarioDeCasamento(QByteArrayView nome)
{
    for (const char *n : {"ANNIVERSARY", "X-ANNIVERSARY", "X-EVOLUTION-ANNIVERSARY", "X-MS-ANNIVERSARY",
                          "X-KADDRESSBOOK-X-ANNIVERSARY"})
        if (igual(nome, n))
            return true;
    return false;
}

// The local file a linked picture names: a file: address of this machine or an absolute path. A
// picture on the network is never fetched: an import does not go online.
QString caminhoDaFoto(const QString &ligacao)
{
    QString caminho;
    if (ligacao.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(ligacao);
        if (url.isValid() && (url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            caminho = url.toLocalFile();
    } else if (ligacao.startsWith(u'/')) {
        caminho = ligacao;
    }
    return QDir::isAbsolutePath(caminho) ? QDir::cleanPath(caminho) : QString();
}

// Whether a property line is a PHOTO, told by its name alone.
bool ehFoto(QByteArrayView linha)
{
    qsizetype fim = 0;
    while (fim < linha.size() && linha[fim] != ';' && linha[fim] != ':')
        ++fim;
    QByteArrayView nome = linha.first(fim).trimmed();
    if (const qsizetype ponto = nome.lastIndexOf('.'); ponto >= 0)
        nome = nome.sliced(ponto + 1);
    return igual(nome, "PHOTO");
}

} // namespace

bool PropriedadeVcard::temParametro(QByteArrayView procurado, QByteArrayView valorProcurado) const
{
    for (const auto &[chave, valor] : parametros)
        if (igual(chave, procurado) && (valorProcurado.isNull() || igual(valor, valorProcurado)))
            return true;
    return false;
}

QByteArrayView PropriedadeVcard::parametro(QByteArrayView procurado) const
{
    for (const auto &[chave, valor] : parametros)
        if (igual(chave, procurado))
            return valor;
    return {};
}

bool lerPropriedade(const QByteArray &linha, PropriedadeVcard &p)
{
    qsizetype doisPontos = linha.indexOf(':');
    if (doisPontos < 0)
        return false;
    // Only a quote before the first ':' can hide it: most lines are split at once.
    if (const qsizetype aspa = QByteArrayView(linha).first(doisPontos).indexOf('"'); aspa >= 0) {
        doisPontos = -1;
        bool aspas = false;
        for (qsizetype i = aspa; i < linha.size(); ++i) {
            if (linha[i] == '"') {
                aspas = !aspas;
            } else if (linha[i] == ':' && !aspas) {
                doisPontos = i;
                break;
            }
        }
    }
    if (doisPontos < 0)
        return false;
    const QByteArrayView inicio = QByteArrayView(linha).first(doisPontos);
    p.parametros.clear();
    QByteArrayView nome;
    bool primeira = true;
    partes(inicio, ';', [&](QByteArrayView parametro) {
        if (primeira) {
            nome = parametro;
            primeira = false;
            return;
        }
        const qsizetype igualdade = parametro.indexOf('=');
        if (igualdade < 0) {
            if (const QByteArrayView valor = semAspas(parametro); !valor.isEmpty())
                p.parametros.append({nomeDoParametroNu(valor), valor});
            return;
        }
        const QByteArrayView chave = parametro.first(igualdade).trimmed();
        partes(parametro.sliced(igualdade + 1), ',', [&](QByteArrayView valor) {
            partes(semAspas(valor), ',', [&](QByteArrayView simples) { p.parametros.append({chave, semAspas(simples)}); });
        });
    });
    nome = nome.trimmed();
    if (const qsizetype ponto = nome.lastIndexOf('.'); ponto >= 0)
        nome = nome.sliced(ponto + 1);
    p.nome = nome;
    p.valor = QByteArrayView(linha).sliced(doisPontos + 1);
    if (p.temParametro("ENCODING", "QUOTED-PRINTABLE")) {
        decodificarQP(p.valor, p.decodificado);
        p.valor = p.decodificado;
    }
    return true;
}

void MapaCartao::comecar()
{
    m_fn.clear();
    m_org.clear();
    m_departamento.clear();
    m_temN = false;
    m_empresa = false;
    m_temEndereco = false;
    m_temData = false;
    m_temGrupo = false;
    m_notas.clear();
    m_semCampo.limpar();
    m_dados = DadosContato();
    m_foto.clear();
    m_fotoLigada.clear();
}

void MapaCartao::propriedade(const PropriedadeVcard &p)
{
    DadosContato &d = m_dados;
    const QByteArrayView nome = p.nome;
    if (igual(nome, "FN") && m_fn.isEmpty()) {
        m_fn = texto(p);
    } else if (igual(nome, "N") && !m_temN) {
        // Kept as it is: only a card without FN, or one whose FN is its organisation, needs it read.
        m_temN = true;
        m_nBruto.resize(0);
        m_nBruto.append(p.valor);
        m_nCharset.resize(0);
        m_nCharset.append(p.parametro("CHARSET"));
    } else if (igual(nome, "ORG")) {
        componentes(p.valor, p.parametro("CHARSET"), m_partes);
        m_partes.removeAll(QString());
        if (!m_org.isEmpty()) {
            m_semCampo.acrescentar(SemCampo::Empresa, QStringLiteral("Empresa"), m_partes.join(QLatin1String(", ")));
        } else if (!m_partes.isEmpty()) {
            m_org = m_partes.takeFirst();
            m_departamento = m_partes.join(QLatin1String(", "));
        }
    } else if ((igual(nome, "KIND") && igual(p.valor.trimmed(), "org"))
               || (igual(nome, "X-ABSHOWAS") && igual(p.valor.trimmed(), "COMPANY"))) {
        m_empresa = true;
    } else if (igual(nome, "TEL")) {
        QString numero = texto(p);
        if (numero.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive))
            numero = numero.sliced(4).trimmed();
        // Told by the parameters alone: the label is made only for a phone that goes to the notes.
        const TipoTelefone tipo = p.temParametro("TYPE", "FAX") || p.temParametro("TYPE", "PAGER") ? TipoTelefone::Outro
                                  : p.temParametro("TYPE", "CELL") || p.temParametro("TYPE", "MOBILE") ? TipoTelefone::Celular
                                                                                                       : TipoTelefone::Voz;
        if (!numero.isEmpty())
            guardarTelefone(tipo, std::move(numero), d, m_semCampo, [&p] { return rotuloTelefone(tiposDe(p)); });
    } else if (igual(nome, "EMAIL")) {
        if (d.email.isEmpty())
            d.email = texto(p);
        else
            m_semCampo.acrescentar(SemCampo::Email, rotuloComLugar(QStringLiteral("E-mail"), tiposDe(p)), texto(p));
    } else if (igual(nome, "URL")) {
        if (d.site.isEmpty())
            d.site = texto(p);
        else
            m_semCampo.acrescentar(SemCampo::Site, rotuloComLugar(QStringLiteral("Site"), tiposDe(p)), texto(p));
    } else if (igual(nome, "ADR") && m_temEndereco) {
        componentes(p.valor, p.parametro("CHARSET"), m_partes);
        QStringList linha;
        // Street first, as an address is written.
        for (const int i : {2, 1, 0, 3, 4, 5, 6})
            if (!m_partes.value(i).isEmpty())
                linha << m_partes.value(i);
        m_semCampo.acrescentar(SemCampo::Endereco, rotuloComLugar(QStringLiteral("Endereço"), tiposDe(p)),
                               linha.join(QLatin1String(", ")));
    } else if (igual(nome, "ADR")) {
        componentes(p.valor, p.parametro("CHARSET"), m_partes);
        QStringList &partes = m_partes;
        m_temEndereco = std::any_of(partes.cbegin(), partes.cend(), [](const QString &parte) { return !parte.isEmpty(); });
        // Taken out of the list, so each text stays alone in its buffer.
        auto tomar = [&partes](qsizetype i) { return i < partes.size() ? std::move(partes[i]) : QString(); };
        d.bairro = tomar(1);
        d.endereco = partes.value(2).isEmpty() ? tomar(0) : tomar(2);
        d.cidade = tomar(3);
        d.estado = tomar(4);
        d.cep = tomar(5);
        d.pais = tomar(6);
    } else if (igual(nome, "BDAY") && !m_temData) {
        const QDate data = p.temParametro("VALUE", "TEXT") ? QDate() : Textos::lerDataContato(p.valor);
        m_temData = data.isValid();
        if (m_temData)
            d.nascimento = Textos::dataTela(data);
        else
            m_semCampo.acrescentar(SemCampo::Data, QStringLiteral("Nascimento"), texto(p));
    } else if (igual(nome, "NOTE")) {
        if (const QString nota = texto(p); !nota.isEmpty())
            m_notas << nota;
    } else if (igual(nome, "CATEGORIES")) {
        for (QString &grupo : valoresDe(p)) {
            if (m_temGrupo) {
                m_semCampo.acrescentar(SemCampo::Grupo, QStringLiteral("Grupo"), grupo);
            } else {
                m_temGrupo = true;
                d.grupo = std::move(grupo);
            }
        }
    } else if (igual(nome, "PHOTO") && m_foto.isEmpty() && m_fotoLigada.isEmpty()) {
        m_foto = fotoDe(p);
        // Only what may be a local link is decoded as text: an embedded picture can be megabytes.
        const QByteArrayView valor = p.valor.trimmed();
        if (m_foto.isEmpty() && (valor.startsWith('/') || (valor.size() > 5 && igual(valor.first(5), "file:"))))
            m_fotoLigada = caminhoDaFoto(texto(p));
    } else if (igual(nome, "X-LUMARO-CPF") && d.cpf.isEmpty()) {
        d.cpf = texto(p);
    } else if (igual(nome, "TITLE")) {
        m_semCampo.acrescentar(SemCampo::Cargo, QStringLiteral("Cargo"), texto(p));
    } else if (igual(nome, "ROLE")) {
        m_semCampo.acrescentar(SemCampo::Funcao, QStringLiteral("Função"), texto(p));
    } else if (igual(nome, "NICKNAME")) {
        m_semCampo.acrescentar(SemCampo::Apelido, QStringLiteral("Apelido"), valoresDe(p).join(QLatin1String(", ")));
    } else if (igual(nome, "X-ANDROID-CUSTOM")) {
        // Android writes what vCard 2.1 lacks as its own rows: "vnd.android.cursor.item/nickname;Bia;...".
        componentes(p.valor, p.parametro("CHARSET"), m_partes);
        if (m_partes.value(0) == QLatin1String("vnd.android.cursor.item/nickname"))
            m_semCampo.acrescentar(SemCampo::Apelido, QStringLiteral("Apelido"), m_partes.value(1));
    } else if (igual(nome, "IMPP")) {
        m_semCampo.acrescentar(SemCampo::Mensageiro, QStringLiteral("Mensageiro"), texto(p));
    } else if (const QString servico = servicoDe(nome); !servico.isEmpty()) {
        m_semCampo.acrescentar(SemCampo::Mensageiro, QStringLiteral("Mensageiro (%1)").arg(servico), texto(p));
    } else if (ehAniversarioDeCasamento(nome)) {
        m_semCampo.acrescentar(SemCampo::Data, QStringLiteral("Aniversário de casamento"), dataLegivel(texto(p)));
    } else if (igual(nome, "X-ABDATE")) {
        m_semCampo.acrescentar(SemCampo::Data, QStringLiteral("Data comemorativa"), dataLegivel(texto(p)));
    }
}

void MapaCartao::concluir(ContatoLido &contato)
{
    DadosContato &d = m_dados;
    QStringList partesNome;
    if (m_temN && (m_fn.isEmpty() || (!m_empresa && !m_org.isEmpty() && m_fn == m_org))) {
        componentes(m_nBruto, m_nCharset, m_partes);
        for (const int i : {3, 1, 2, 0, 4})
            if (!m_partes.value(i).isEmpty())
                partesNome << m_partes.value(i);
    }
    // A company card names only its organisation, or says it is one.
    const bool empresa = m_empresa || (partesNome.isEmpty() && !m_org.isEmpty() && (m_fn.isEmpty() || m_fn == m_org));
    d.nome = !m_fn.isEmpty() ? m_fn : !partesNome.isEmpty() ? partesNome.join(u' ') : m_org;
    d.pessoaFisica = !empresa;
    if (!m_org.isEmpty() && m_org != d.nome)
        m_semCampo.acrescentar(SemCampo::Empresa, QStringLiteral("Empresa"), m_org);
    if (!m_departamento.isEmpty())
        m_semCampo.acrescentar(SemCampo::Departamento, QStringLiteral("Departamento"), m_departamento);
    contato.semCampoProprio = !m_semCampo.vazio();
    d.adicionais = m_semCampo.juntar(m_notas);
    contato.dados = std::move(m_dados);
    contato.foto = std::move(m_foto);
    contato.fotoLigada = std::move(m_fotoLigada);
    contato.legivel = temNome(contato.dados.nome);
}

LeitorVcard::LeitorVcard(QIODevice &entrada) : m_linhas(entrada, LimiteLinha) {}

bool LeitorVcard::linhaLogica(QByteArray &linha, int &numero, bool &cortada)
{
    if (m_devolvida) {
        linha = std::move(*m_devolvida);
        m_devolvida.reset();
        numero = m_numeroDevolvida;
        cortada = false;
        return true;
    }
    if (m_temSeguinte) {
        linha.swap(m_seguinte);
        cortada = m_seguinteCortada;
        numero = m_numeroSeguinte;
        m_temSeguinte = false;
    } else {
        if (!m_linhas.proxima(linha, cortada))
            return false;
        numero = m_linhas.numero();
    }
    const qsizetype doisPontos = linha.indexOf(':');
    const bool qp = doisPontos > 16 && contemSemCaixa(QByteArrayView(linha).first(doisPontos), "QUOTED-PRINTABLE");
    QByteArray &fisica = m_seguinte;
    bool fisicaCortada = false;
    for (;;) {
        // A quoted-printable value goes on after a line ending in a soft break "=".
        const bool quebraSuave = qp && linha.endsWith('=');
        if (!m_linhas.proxima(fisica, fisicaCortada))
            break;
        const bool continua = quebraSuave || fisica.startsWith(' ') || fisica.startsWith('\t');
        if (!continua) {
            m_temSeguinte = true;
            m_seguinteCortada = fisicaCortada;
            m_numeroSeguinte = m_linhas.numero();
            break;
        }
        cortada = cortada || fisicaCortada;
        if (linha.size() + fisica.size() > LimiteLinha) {
            cortada = true;
            continue;
        }
        if (quebraSuave) {
            linha.chop(1);
            linha += fisica;
        } else {
            linha += QByteArrayView(fisica).sliced(1);
        }
    }
    return true;
}

bool LeitorVcard::proximo(ContatoLido &contato)
{
    contato = ContatoLido();
    QByteArray &linha = m_linha;
    int numero = 0;
    bool cortada = false;
    for (;;) {
        if (!linhaLogica(linha, numero, cortada))
            return false;
        if (igual(QByteArrayView(linha).trimmed(), "BEGIN:VCARD"))
            break;
    }
    contato.linha = numero;
    m_mapa.comecar();
    int propriedades = 0;
    qsizetype tamanho = 0;
    bool inteiro = true;
    int aninhados = 0;
    bool agenteVazio = false;
    for (;;) {
        if (!linhaLogica(linha, numero, cortada))
            return true; // the file ended inside the card
        const QByteArrayView limpa = QByteArrayView(linha).trimmed();
        if (limpa.isEmpty())
            continue;
        if (igual(limpa, "END:VCARD")) {
            if (aninhados == 0)
                break;
            --aninhados;
            continue;
        }
        if (igual(limpa, "BEGIN:VCARD")) {
            // Only a 2.1 AGENT carries a card inside a card; anywhere else the card lacks its END.
            if (!agenteVazio) {
                m_devolvida = linha;
                m_numeroDevolvida = numero;
                return true;
            }
            ++aninhados;
            continue;
        }
        if (aninhados > 0)
            continue;
        // A picture too large to keep is left out, not its card; only one picture is kept, and it is
        // bounded by the line limit, so pictures count for nothing in the card's size.
        const bool foto = ehFoto(limpa);
        if (foto && cortada)
            continue;
        if (!foto)
            tamanho += linha.size();
        if (cortada || tamanho > LimiteCartao || ++propriedades > LimitePropriedades)
            inteiro = false;
        if (inteiro && lerPropriedade(linha, m_propriedade)) {
            agenteVazio = igual(m_propriedade.nome, "AGENT") && m_propriedade.valor.trimmed().isEmpty();
            m_mapa.propriedade(m_propriedade);
        }
    }
    if (inteiro)
        m_mapa.concluir(contato);
    return true;
}

bool pareceVcard(QByteArrayView inicio)
{
    if (inicio.startsWith("\xEF\xBB\xBF"))
        inicio = inicio.sliced(3);
    inicio = inicio.trimmed();
    return inicio.size() >= 11 && igual(inicio.first(11), "BEGIN:VCARD");
}

namespace {

QByteArrayView aparado(QUtf8StringView texto)
{
    QByteArrayView t(texto.data(), texto.size());
    while (!t.isEmpty() && t.front() == ' ')
        t = t.sliced(1);
    while (!t.isEmpty() && t.back() == ' ')
        t.chop(1);
    return t;
}

void escapar(QByteArray &saida, QByteArrayView valor)
{
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < valor.size(); ++i) {
        const char c = valor[i];
        if (c != '\\' && c != ',' && c != ';' && c != '\r' && c != '\n')
            continue;
        // Plain runs go in at once.
        saida.append(valor.sliced(inicio, i - inicio));
        if (c == '\r' || c == '\n') {
            saida += "\\n";
            if (c == '\r' && i + 1 < valor.size() && valor[i + 1] == '\n')
                ++i;
        } else {
            saida += '\\';
            saida += c;
        }
        inicio = i + 1;
    }
    saida.append(valor.sliced(inicio));
}

} // namespace

void dobrarLinha(QByteArray &saida, QByteArrayView linha)
{
    qsizetype inicio = 0;
    qsizetype maximo = 75;
    while (linha.size() - inicio > maximo) {
        qsizetype corte = inicio + maximo;
        // A line never starts inside a UTF-8 sequence.
        while (corte > inicio + 1 && (static_cast<unsigned char>(linha[corte]) & 0xC0) == 0x80)
            --corte;
        saida += linha.sliced(inicio, corte - inicio);
        saida += "\r\n ";
        inicio = corte;
        maximo = 74; // the leading blank counts
    }
    saida += linha.sliced(inicio);
    saida += "\r\n";
}

namespace {

// Folds the line that starts at `inicio` of `saida` and has no line break yet, and ends it. Most lines
// are short and are only ended.
void terminarLinha(QByteArray &saida, qsizetype inicio)
{
    if (saida.size() - inicio <= 75) {
        saida += "\r\n";
        return;
    }
    const QByteArray linha = saida.sliced(inicio);
    saida.truncate(inicio);
    dobrarLinha(saida, linha);
}

} // namespace

void escreverCartao(QByteArray &saida, const ContatoGravado &c, const QByteArray &foto, const QByteArray &formatoFoto)
{
    // Each line is written in place and folded only when it is long.
    auto propriedade = [&](const char *cabeca, QByteArrayView valor) {
        const qsizetype inicio = saida.size();
        saida += cabeca;
        escapar(saida, valor);
        terminarLinha(saida, inicio);
    };
    auto seHouver = [&](const char *cabeca, QUtf8StringView valor) {
        if (const QByteArrayView v = aparado(valor); !v.isEmpty())
            propriedade(cabeca, v);
    };

    saida += "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    const QByteArrayView nome = aparado(c.nome);
    propriedade("FN:", nome);
    if (!igual(aparado(c.tipo), "f")) {
        saida += "N:;;;;\r\n";
        propriedade("ORG:", nome);
        saida += "X-ABShowAs:COMPANY\r\n";
    } else {
        // Family name last, as most names are written.
        const qsizetype espaco = nome.lastIndexOf(' ');
        const qsizetype inicio = saida.size();
        saida += "N:";
        escapar(saida, espaco < 0 ? nome : nome.sliced(espaco + 1));
        saida += ';';
        if (espaco >= 0)
            escapar(saida, nome.first(espaco));
        saida += ";;;";
        terminarLinha(saida, inicio);
    }
    seHouver("X-LUMARO-CPF:", c.cpf);
    if (const QDate data = Textos::lerDataBanco(c.nascimento); data.isValid()) {
        // The stored "yyyy/mm/dd" is the date already, with other separators.
        const QByteArrayView dia = aparado(c.nascimento);
        saida += data.year() == Textos::AnoSemAno ? "BDAY;X-APPLE-OMIT-YEAR=1604:" : "BDAY:";
        saida += dia.first(4);
        saida += '-';
        saida += dia.sliced(5, 2);
        saida += '-';
        saida += dia.sliced(8, 2);
        saida += "\r\n";
    }
    const QByteArrayView endereco[] = {aparado(c.bairro), aparado(c.endereco), aparado(c.cidade),
                                       aparado(c.estado), aparado(c.tel),      aparado(c.pais)};
    if (std::any_of(std::begin(endereco), std::end(endereco), [](QByteArrayView v) { return !v.isEmpty(); })) {
        // The record knows neither where an address nor where a phone belongs: no HOME or WORK is claimed.
        const qsizetype inicio = saida.size();
        saida += "ADR:";
        for (const QByteArrayView parte : endereco) {
            saida += ';';
            escapar(saida, parte);
        }
        terminarLinha(saida, inicio);
    }
    seHouver("TEL;TYPE=VOICE:", c.tel2);
    seHouver("TEL;TYPE=CELL:", c.cel);
    seHouver("EMAIL;TYPE=INTERNET:", c.email);
    seHouver("URL:", c.site);
    seHouver("CATEGORIES:", c.grupo);
    seHouver("NOTE:", c.adicionais);
    if (!foto.isEmpty()) {
        dobrarLinha(saida, "PHOTO;ENCODING=b;TYPE=" + formatoFoto.toUpper() + ':' + foto.toBase64());
    }
    saida += "END:VCARD\r\n";
}
