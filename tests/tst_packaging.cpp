/*
 * Builds the package once with CPack and inspects the result with Debian's own tools, without
 * installing anything on the system. initTestCase() fills m_pacote and m_arquivos and extracts the
 * tree under raiz(); the cases only read these, so they can run alone or in any order. Commands go
 * through rodar(), except man, which needs its own environment. Expected values come from the
 * build's version macro and the program's site setting where possible, so a new version needs no
 * change here. Without dpkg-deb all cases are skipped, and the checks that use lintian, the
 * validators or man are skipped when their tool is absent.
 */
#include "ambiente.h"

#include "configuracoes.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

// Builds the Debian package from this build, as "make deb" does, and checks what a user installs.
class tst_packaging : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pasta;
    // Full path of the one .deb built; set by initTestCase().
    QString m_pacote;
    // Paths as the package lists them, without the leading "./": a line ending in "
    // ./usr/bin/lumaro" is kept as "usr/bin/lumaro".
    QStringList m_arquivos;

    // Lies inside the temporary folder, so the extracted tree is deleted along with it.
    QString raiz() const { return m_pasta.filePath(QStringLiteral("raiz")); }
    // Takes a path in the form used by m_arquivos, relative and without a leading slash, and gives
    // the extracted copy.
    QString instalado(const QString &caminho) const { return raiz() + u'/' + caminho; }

private slots:
    void initTestCase();

    void nomeDoPacote();
    void arquivosDoPacote_data();
    void arquivosDoPacote();
    void nadaForaDeUsr();
    void campos_data();
    void campos();
    void dependencias_data();
    void dependencias();
    void lintian();
    void metainfoValida();
    void metainfo();
    void entradaDoMenuValida();
    void entradaDoMenu();
    void manuais_data();
    void manuais();
    void versao();
    void programa_data();
    void programa();
};

namespace {

// The result of one command. codigo stays at -1 when the program did not start, crashed or ran too
// long, so it matches none of the exit codes the cases expect.
struct Saida
{
    int codigo = -1;
    QString saida;
    QString erros;
};

Saida rodar(const QString &programa, const QStringList &argumentos)
{
    QProcess p;
    // The arguments go to the program as a list, with no shell between, so paths with spaces need
    // no quoting.
    p.start(programa, argumentos);
    Saida s;
    // waitForFinished() is also false when the program could not start. The exit status is needed
    // besides, because a crash counts as finished; the limit is 50 seconds.
    if (!p.waitForFinished(50000) || p.exitStatus() != QProcess::NormalExit) {
        s.erros = programa + QStringLiteral(" did not finish: ") + p.errorString();
        return s;
    }
    s.codigo = p.exitCode();
    // Both streams are decoded as UTF-8 whatever the locale, since the program's messages and the
    // Portuguese manual have accents.
    s.saida = QString::fromUtf8(p.readAllStandardOutput());
    s.erros = QString::fromUtf8(p.readAllStandardError());
    return s;
}

// The component id: the reverse of the site's host, under which the program lives.
QString idEsperado()
{
    // The host is split at its dots and turned round: a host a.b.c gives c.b.a.Lumaro.
    QStringList partes = QUrl(Configuracoes::SitePadrao).host().split(u'.');
    std::reverse(partes.begin(), partes.end());
    return partes.join(u'.') + QStringLiteral(".Lumaro");
}

// The file is named after the component id, so a changed site setting alters both the path looked
// for and the id expected inside it.
QString metainfoInstalado()
{
    return QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(idEsperado());
}

} // namespace

void tst_packaging::initTestCase()
{
    // A skip in initTestCase() skips all the cases after it, none of which could work without the
    // package.
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb not found: the package checks need a Debian system");
    QVERIFY(m_pasta.isValid());
    // The cpack program and its configuration come from the build as string macros. The -B option
    // sends the output to the temporary folder, which keeps the build tree free of packages.
    const Saida cpack = rodar(QStringLiteral(LUMARO_CPACK),
                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                               QStringLiteral(LUMARO_CPACK_CONFIG), QStringLiteral("-B"), m_pasta.path()});
    QVERIFY2(cpack.codigo == 0, qPrintable(cpack.saida + cpack.erros));
    const QStringList pacotes = QDir(m_pasta.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    // Exactly one package must come out; with none, first() below would have nothing to return,
    // and with several it would pick one by name.
    QCOMPARE(pacotes.size(), 1);
    m_pacote = m_pasta.filePath(pacotes.first());

    // The listing and the extraction are both kept: the first tells what the package declares, the
    // second gives real files to open and run.
    const Saida lista = rodar(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), m_pacote});
    QCOMPARE(lista.codigo, 0);
    // "-rw-r--r-- root/root  322 2026-12-31 08:33 ./usr/share/applications/lumaro.desktop"
    for (const QString &linha : lista.saida.split(u'\n', Qt::SkipEmptyParts))
        m_arquivos << linha.section(QStringLiteral(" ./"), 1);
    QCOMPARE(rodar(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), m_pacote, raiz()}).codigo, 0);
}

void tst_packaging::nomeDoPacote()
{
    // The architecture is asked of dpkg and not fixed, so the case holds on other machines. With
    // version 0.1.0 on amd64 the name must be lumaro_0.1.0_amd64.deb.
    const Saida arquitetura = rodar(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")});
    QCOMPARE(arquitetura.codigo, 0);
    QCOMPARE(QFileInfo(m_pacote).fileName(),
             QStringLiteral("lumaro_%1_%2.deb").arg(QStringLiteral(LUMARO_VERSAO_CMAKE), arquitetura.saida.trimmed()));
}

void tst_packaging::arquivosDoPacote_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::newRow("programa") << "usr/bin/lumaro";
    QTest::newRow("entrada do menu") << "usr/share/applications/lumaro.desktop";
    QTest::newRow("ícone") << "usr/share/icons/hicolor/scalable/apps/lumaro.svg";
    // This path depends on the site setting, so it is computed, unlike the fixed ones around it.
    QTest::newRow("metainfo") << metainfoInstalado();
    QTest::newRow("manual em inglês") << "usr/share/man/man1/lumaro.1.gz";
    QTest::newRow("manual em português") << "usr/share/man/pt_BR/man1/lumaro.1.gz";
    QTest::newRow("copyright") << "usr/share/doc/lumaro/copyright";
    QTest::newRow("changelog") << "usr/share/doc/lumaro/changelog.gz";
}

void tst_packaging::arquivosDoPacote()
{
    QFETCH(QString, arquivo);
    // On failure the whole listing is printed, which shows a file that went to another folder.
    QVERIFY2(m_arquivos.contains(arquivo), qPrintable(m_arquivos.join(u'\n')));
    // QFileInfo gives size 0 for a missing file too, so this one check covers both a file that was
    // not extracted and an empty one.
    QVERIFY(QFileInfo(instalado(arquivo)).size() > 0);
}

void tst_packaging::nadaForaDeUsr()
{
    // The loop below would pass on an empty list without checking anything.
    QVERIFY(!m_arquivos.isEmpty());
    for (const QString &a : std::as_const(m_arquivos))
        QVERIFY2(a.startsWith(QLatin1String("usr/")), qPrintable(a));
}

// The row name repeats the field name, so a failure names the field. Version, Homepage and
// Maintainer are built from the same values the program uses, so the package and the program
// cannot drift apart unnoticed.
void tst_packaging::campos_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("valor");
    QTest::newRow("Package") << "Package" << "lumaro";
    QTest::newRow("Version") << "Version" << LUMARO_VERSAO_CMAKE;
    QTest::newRow("Section") << "Section" << "utils";
    QTest::newRow("Priority") << "Priority" << "optional";
    QTest::newRow("Homepage") << "Homepage" << Configuracoes::SitePadrao;
    QTest::newRow("Suggests") << "Suggests" << "postgresql";
    QTest::newRow("Maintainer") << "Maintainer"
                                << QStringLiteral("Lumaro <contato@%1>").arg(QUrl(Configuracoes::SitePadrao).host());
}

void tst_packaging::campos()
{
    QFETCH(QString, campo);
    QFETCH(QString, valor);
    // Asked for a single field, dpkg-deb prints its value without the name; the line break at the
    // end is trimmed below.
    const Saida f = rodar(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_pacote, campo});
    QCOMPARE(f.codigo, 0);
    QCOMPARE(f.saida.trimmed(), valor);
}

void tst_packaging::dependencias_data()
{
    QTest::addColumn<QString>("pacote");
    // What nothing links and only the program's use reveals.
    QTest::newRow("driver SQLite do Qt") << "libqt6sql6-sqlite";
    QTest::newRow("driver PostgreSQL do Qt") << "libqt6sql6-psql";
    QTest::newRow("Secret Service, que o QtKeychain carrega") << "libsecret-1-0";
    QTest::newRow("ícones SVG") << "libqt6svg6";
    QTest::newRow("imagens WebP") << "qt6-image-formats-plugins";
    QTest::newRow("traduções do Qt") << "qt6-translations-l10n";
    QTest::newRow("tema de ícones") << "adwaita-icon-theme";
    QTest::newRow("fontes") << "fonts-dejavu-core";
    // What dpkg-shlibdeps finds in the binary.
    QTest::newRow("Qt Widgets") << "libqt6widgets6";
    QTest::newRow("Qt Sql") << "libqt6sql6";
    QTest::newRow("SQLite") << "libsqlite3-0";
    QTest::newRow("libpq") << "libpq5";
    QTest::newRow("QtKeychain") << "libqt6keychain1";
    QTest::newRow("libical") << "libical3";
    QTest::newRow("C") << "libc6";
}

void tst_packaging::dependencias()
{
    QFETCH(QString, pacote);
    const Saida f = rodar(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), m_pacote, QStringLiteral("Depends")});
    QCOMPARE(f.codigo, 0);
    QStringList nomes;
    // Entries are separated by commas and only the first word of each is kept: " libc6 (>= 2.38)"
    // becomes "libc6". Of an entry with alternatives, only the first package counts.
    for (const QString &d : f.saida.split(u','))
        nomes << d.trimmed().section(u' ', 0, 0);
    // Names are compared whole, so libqt6sql6-sqlite does not pass for libqt6sql6.
    QVERIFY2(nomes.contains(pacote), qPrintable(f.saida));
}

void tst_packaging::lintian()
{
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        QSKIP("lintian not found (scripts/install-deps.sh installs it): the package was not linted");
    // lintian by default fails on errors only; naming warnings as well makes them end with a
    // non-zero code.
    const Saida l = rodar(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error,warning"),
                                                      m_pacote});
    QVERIFY2(l.codigo == 0, qPrintable(l.saida + l.erros));
}

void tst_packaging::metainfoValida()
{
    if (QStandardPaths::findExecutable(QStringLiteral("appstreamcli")).isEmpty())
        QSKIP("appstreamcli not found (scripts/install-deps.sh installs it): the metainfo was not validated");
    // The --no-net option keeps the result independent of the network, and --explain puts the
    // reason for each finding in the failure text.
    const Saida v = rodar(QStringLiteral("appstreamcli"), {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                           QStringLiteral("--explain"),
                                                           instalado(metainfoInstalado())});
    QVERIFY2(v.codigo == 0, qPrintable(v.saida + v.erros));
}

void tst_packaging::metainfo()
{
    QFile f(instalado(metainfoInstalado()));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    // The first text of each element ("summary", "p[pt_BR]") and its attributes ("release@date").
    const QStringList recipientes = {"component", "description", "categories", "releases", "supports", "provides"};
    QMap<QString, QString> lido;
    while (!xml.atEnd()) {
        // Text and end tags are ignored here; the text of a wanted element is taken further down
        // by readElementText().
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString nome = xml.name().toString();
        const QString idioma = xml.attributes().value(QStringLiteral("xml:lang")).toString();
        // Attributes are read before the text, because readElementText() moves the reader on to
        // the closing tag, where they are gone. A repeated element leaves its last attributes in
        // the map, while its text stays that of the first.
        for (const QXmlStreamAttribute &a : xml.attributes())
            lido.insert(nome + u'@' + a.qualifiedName().toString(), a.value().toString());
        // The default-language text goes under the plain name and a translation under
        // name[language], so neither hides the other.
        const QString chave = idioma.isEmpty() ? nome : nome + u'[' + idioma + u']';
        if (!recipientes.contains(nome) && !lido.contains(chave))
            lido.insert(chave, xml.readElementText().simplified());
    }
    // atEnd() is also true after a parse error, so this check tells a file read to its end from
    // one cut short.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    QCOMPARE(lido.value(QStringLiteral("id")), idEsperado());
    QCOMPARE(lido.value(QStringLiteral("component@type")), QStringLiteral("desktop-application"));
    QCOMPARE(lido.value(QStringLiteral("name")), QStringLiteral("Lumaro"));
    QCOMPARE(lido.value(QStringLiteral("summary")), QStringLiteral("Personal and professional agenda"));
    QCOMPARE(lido.value(QStringLiteral("summary[pt_BR]")), QStringLiteral("Agenda pessoal e profissional"));
    QVERIFY(lido.value(QStringLiteral("p")).startsWith(QStringLiteral("Lumaro keeps your contacts")));
    QVERIFY(lido.value(QStringLiteral("p[pt_BR]")).startsWith(QStringLiteral("O Lumaro guarda seus contatos")));
    QCOMPARE(lido.value(QStringLiteral("launchable")), QStringLiteral("lumaro.desktop"));
    // The launchable id is only useful if the package ships the menu entry of that name.
    QVERIFY(m_arquivos.contains(QStringLiteral("usr/share/applications/lumaro.desktop")));
    QCOMPARE(lido.value(QStringLiteral("url")), Configuracoes::SitePadrao);
    QCOMPARE(lido.value(QStringLiteral("release@version")), QStringLiteral(LUMARO_VERSAO_CMAKE));
    // An impossible date such as 2026-13-40 gives an invalid QDate.
    QVERIFY(QDate::fromString(lido.value(QStringLiteral("release@date")), Qt::ISODate).isValid());
    QCOMPARE(lido.value(QStringLiteral("content_rating@type")), QStringLiteral("oars-1.1"));
    QCOMPARE(lido.value(QStringLiteral("binary")), QStringLiteral("lumaro"));
    QCOMPARE(lido.value(QStringLiteral("category")), QStringLiteral("Office"));
}

void tst_packaging::entradaDoMenuValida()
{
    if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
        QSKIP("desktop-file-validate not found (scripts/install-deps.sh installs it): the entry was not validated");
    const Saida v = rodar(QStringLiteral("desktop-file-validate"),
                          {instalado(QStringLiteral("usr/share/applications/lumaro.desktop"))});
    // desktop-file-validate can print warnings and still exit with 0, so the output has to be
    // empty as well.
    QVERIFY2(v.codigo == 0 && v.saida.isEmpty(), qPrintable(v.saida + v.erros));
}

void tst_packaging::entradaDoMenu()
{
    QFile f(instalado(QStringLiteral("usr/share/applications/lumaro.desktop")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QMap<QString, QString> chaves;
    // Lines without "=", such as the group header, are skipped. The value is everything after the
    // first "=", so a value may contain that sign itself.
    for (const QString &linha : QString::fromUtf8(f.readAll()).split(u'\n'))
        if (linha.contains(u'='))
            chaves[linha.section(u'=', 0, 0)] = linha.section(u'=', 1);
    // What the menu shows and starts is what the package ships.
    QCOMPARE(chaves.value(QStringLiteral("Name")), QStringLiteral("Lumaro"));
    QVERIFY(!chaves.value(QStringLiteral("GenericName[pt_BR]")).isEmpty());
    QVERIFY(!chaves.value(QStringLiteral("Comment[pt_BR]")).isEmpty());
    // The whole Exec value is joined to the folder, so it has to be the bare program name; an
    // argument or a field code such as %f would make this fail.
    QVERIFY(m_arquivos.contains(QStringLiteral("usr/bin/") + chaves.value(QStringLiteral("Exec"))));
    // Icon likewise has to be a theme name without folder or extension, which is how it leads to
    // the scalable file.
    QVERIFY(m_arquivos.contains(QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg")
                                    .arg(chaves.value(QStringLiteral("Icon")))));
}

// The headings are split at spaces, so each has to be a single word.
void tst_packaging::manuais_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QString>("titulos");
    QTest::newRow("inglês") << "usr/share/man/man1/lumaro.1.gz" << "NAME SYNOPSIS DESCRIPTION OPTIONS FILES";
    QTest::newRow("português") << "usr/share/man/pt_BR/man1/lumaro.1.gz" << "NOME SINOPSE DESCRIÇÃO OPÇÕES ARQUIVOS";
}

void tst_packaging::manuais()
{
    QFETCH(QString, arquivo);
    QFETCH(QString, titulos);
    // The -c option writes the text to standard output and leaves the compressed file in place for
    // man to read below.
    const Saida texto = rodar(QStringLiteral("gzip"), {QStringLiteral("-dc"), instalado(arquivo)});
    QCOMPARE(texto.codigo, 0);
    // .TH LUMARO 1 "2026-12-31" "Lumaro 0.1.0" ...
    const QRegularExpression th(QStringLiteral("^\\.TH LUMARO 1 \"([0-9-]+)\" \"Lumaro ([^\"]+)\""),
                                QRegularExpression::MultilineOption);
    const QRegularExpressionMatch cabecalho = th.match(texto.saida);
    QVERIFY2(cabecalho.hasMatch(), qPrintable(texto.saida.left(200)));
    QCOMPARE(cabecalho.captured(2), QStringLiteral(LUMARO_VERSAO_CMAKE));
    QVERIFY(QDate::fromString(cabecalho.captured(1), Qt::ISODate).isValid());
    // The line break on each side makes the heading a whole line, so "NAME" is not satisfied by a
    // longer title.
    for (const QString &titulo : titulos.split(u' '))
        QVERIFY2(texto.saida.contains(QStringLiteral("\n.SH ") + titulo + u'\n'), qPrintable(titulo));
    // After C++ unescaping this looks for \-\-banco, the roff spelling that prints real hyphens,
    // which a user can copy into a terminal.
    QVERIFY(texto.saida.contains(QStringLiteral(".BI \\-\\-banco ")));
    // The server mode, and where its password may be kept in the clear.
    QVERIFY(texto.saida.contains(QStringLiteral("PostgreSQL")));
    QVERIFY(texto.saida.contains(QStringLiteral(".I ~/.pgpass\n")));

    // The skip comes after the checks on the source text, so those run even where man is not
    // installed.
    if (QStandardPaths::findExecutable(QStringLiteral("man")).isEmpty())
        QSKIP("man not found: the manual was not formatted");
    QProcess man;
    // Starts from the current environment so that PATH and the rest remain. The fixed locale and a
    // width of 80 columns keep the output and its line warnings the same on each machine.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    ambiente.insert(QStringLiteral("MANWIDTH"), QStringLiteral("80"));
    man.setProcessEnvironment(ambiente);
    // The -l option formats this file and not an installed manual of the same name. With
    // --warnings, groff's complaints go to standard error, which must then be empty.
    man.start(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
                                      QStringLiteral("-l"), instalado(arquivo)});
    QVERIFY(man.waitForFinished(50000));
    QCOMPARE(man.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(man.readAllStandardError()), QString());
    // Looks for the option as a reader sees it, which proves that the escaped hyphens came out as
    // plain ones.
    QVERIFY(QString::fromUtf8(man.readAllStandardOutput()).contains(QStringLiteral("--banco")));
}

void tst_packaging::versao()
{
    // The packaged, stripped binary starts (headless, as CTest runs it) and tells the project's version.
    const Saida s = rodar(instalado(QStringLiteral("usr/bin/lumaro")), {QStringLiteral("--version")});
    QCOMPARE(s.codigo, 0);
    // The macro has to be a string literal, because it is joined to its neighbours while
    // compiling. The comparison is exact, down to the single line break at the end.
    QCOMPARE(s.saida, QStringLiteral("Lumaro " LUMARO_VERSAO_CMAKE "\n"));
}

// saida lists fragments that standard output must contain, and an empty list demands no output
// there at all. The two failing rows expect code 1 and their message on standard error.
void tst_packaging::programa_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QStringList>("saida");
    QTest::addColumn<QString>("erros");
    QTest::newRow("--help") << QStringList{"--help"} << 0
                            << QStringList{"Uso: ", " [opções]\n", "\nOpções:\n", "--banco <ARQUIVO>", "-v, --version"}
                            << "";
    QTest::newRow("opção desconhecida") << QStringList{"--ajuda"} << 1 << QStringList{}
                                        << "lumaro: Opção desconhecida 'ajuda'.\n";
    QTest::newRow("banco inexistente") << QStringList{"--banco", "/nao/existe.mdb"} << 1 << QStringList{}
                                       << "lumaro: o arquivo /nao/existe.mdb não foi encontrado.\n";
}

void tst_packaging::programa()
{
    QFETCH(QStringList, argumentos);
    QFETCH(int, codigo);
    QFETCH(QStringList, saida);
    QFETCH(QString, erros);
    // Qt's own Portuguese texts come from the translations the package depends on.
    const Saida s = rodar(instalado(QStringLiteral("usr/bin/lumaro")), argumentos);
    QCOMPARE(s.codigo, codigo);
    // Fragments are looked for one by one, so the help may change its order, wrapping or other
    // options without breaking the case.
    for (const QString &trecho : saida)
        QVERIFY2(s.saida.contains(trecho), qPrintable(s.saida));
    // With an empty list the loop above checks nothing, so silence on standard output needs its
    // own check.
    if (saida.isEmpty())
        QCOMPARE(s.saida, QString());
    // A search and not an exact comparison, so other lines on standard error do not fail the case.
    QVERIFY2(s.erros.contains(erros), qPrintable(s.erros));
}

LUMARO_TEST_MAIN(tst_packaging)
#include "tst_packaging.moc"
