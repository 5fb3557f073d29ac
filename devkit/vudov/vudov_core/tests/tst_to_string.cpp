/*
 * Tests the pieces behind readable toString output: a function name is cut from the compiler's
 * signature, a class name is cut from that, and a builder joins the fields in brackets after it.
 * The signature rules are checked twice, on fixed sample strings and through the macro inside real
 * functions of the probe types. The builder tests then fix the exact text, including the special
 * treatment of the null flag and of field names that end in a call.
 */
#include "test_support/log_capture.h"
#include "test_support/test_registry.h"
#include "vudov_core/to_string_builder.h"

#include <QTest>

namespace probe_ns {

// Each member expands the macro in a different kind of function, since the compiler words the
// signature differently for constructors, const methods, static methods and lambdas.
struct Probe {
    // Kept in a field because a constructor can't return the name.
    Probe() { constructorName = VUDOV_FUNCTION_NAME; }
    QString toString() const { return VUDOV_FUNCTION_NAME; }
    static QString staticName() { return VUDOV_FUNCTION_NAME; }
    virtual ~Probe() = default;
    virtual QVector<int> *pointerName(const QMap<int, int> &) const { return nullptr; }
    QString lambdaName() const
    {
        // The macro expands inside the lambda, not in the method around it, and the test expects
        // the name of the enclosing method all the same.
        return [] { return VUDOV_FUNCTION_NAME; }();
    }
    QString constructorName;
};

// The signature of a template member also carries the template argument, which must not appear in
// the name.
template <typename T>
struct TemplateProbe {
    QString toString() const { return VUDOV_FUNCTION_NAME; }
};

} // namespace probe_ns

class ToStringTest : public QObject {
    Q_OBJECT

private slots:
    void functionNameFromSignature_data()
    {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "QString HostPort::toString() const"
                               << "HostPort::toString";
        // A constructor has no return type, so there is no space before the name to cut at.
        QTest::newRow("constructor")
            << "udp_datagram_processor_impl::UdpDatagramProcessorThread::UdpDatagramProcessorThread(QObject*)"
            << "udp_datagram_processor_impl::UdpDatagramProcessorThread::UdpDatagramProcessorThread";
        QTest::newRow("virtual") << "virtual QString client_server_protocol::HandshakeRequest::toString() const"
                                 << "client_server_protocol::HandshakeRequest::toString";
        QTest::newRow("static") << "static QString StringUtil::splitLines(const QString&)"
                                << "StringUtil::splitLines";
        // The return type has a space inside its angle brackets, which must not end up in the
        // name.
        QTest::newRow("template return") << "QMap<int, QString> ns::A::f(QList<int>)"
                                         << "ns::A::f";
        // Both the "<T>" within the name and the trailing list of template arguments are dropped.
        QTest::newRow("template class") << "QString FlatSet<T>::toString() const [with T = long long int]"
                                        << "FlatSet::toString";
        QTest::newRow("pointer return") << "QVector<int>* ns::A::g() const"
                                        << "ns::A::g";
        QTest::newRow("free function") << "int main(int, char**)"
                                       << "main";
        // Text without a parameter list comes back whole.
        QTest::newRow("no parameters") << "ns::A::f"
                                       << "ns::A::f";
    }
    void functionNameFromSignature()
    {
        QFETCH(QString, signature);
        QFETCH(QString, expected);
        QCOMPARE(StringUtil::functionNameFromSignature(signature), expected);
    }

    // The table above uses fixed strings; these checks run on what the compiler in use really
    // produces, so a change in its wording shows up here.
    void macroInRealFunctions()
    {
        probe_ns::Probe probe;
        QCOMPARE(probe.constructorName, QStringLiteral("probe_ns::Probe::Probe"));
        QCOMPARE(probe.toString(), QStringLiteral("probe_ns::Probe::toString"));
        QCOMPARE(probe_ns::Probe::staticName(), QStringLiteral("probe_ns::Probe::staticName"));
        QCOMPARE(probe.lambdaName(), QStringLiteral("probe_ns::Probe::lambdaName"));
        QCOMPARE(probe_ns::TemplateProbe<qint64>().toString(), QStringLiteral("probe_ns::TemplateProbe::toString"));
    }

    void classNames_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<bool>("logsCritical");
        QTest::newRow("namespaced") << "client_server_protocol::HandshakeRequest::toString"
                                    << "HandshakeRequest"
                                    << "client_server_protocol::HandshakeRequest" << false;
        QTest::newRow("plain") << "HostPort::toString"
                               << "HostPort"
                               << "HostPort" << false;
        // The leading colons mean the global namespace and are left out of both the short and the
        // full name.
        QTest::newRow("leading colons") << "::Class::method"
                                        << "Class"
                                        << "Class" << false;
        QTest::newRow("unqualified") << "method" << QString() << QString() << true;
        QTest::newRow("empty") << "" << QString() << QString() << true;
    }
    void classNames()
    {
        QFETCH(QString, method);
        QFETCH(QString, shortName);
        QFETCH(QString, fullName);
        QFETCH(bool, logsCritical);
        test_support::LogCapture capture;
        const QString gotShort = StringUtil::shortClassNameFromFullMethodName(method);
        const QString gotFull = StringUtil::fullClassNameFromFullMethodName(method);
        QCOMPARE(gotShort, shortName);
        // QCOMPARE treats a null and an empty QString as equal, so nullness is checked on its own.
        QCOMPARE(gotShort.isNull(), shortName.isNull());
        QCOMPARE(gotFull, fullName);
        // Both lookups report the bad name once, which makes two records.
        QCOMPARE(capture.records().size(), logsCritical ? 2 : 0);
        if (logsCritical) {
            QCOMPARE(capture.records().first().type, QtCriticalMsg);
            // An empty name has its own message, as quoting it would show nothing useful.
            const QString expected = method.isEmpty() ? QStringLiteral("fullMethodName is empty")
                                                      : QStringLiteral("Wrong fullMethodName: \"%1\"").arg(method);
            QCOMPARE(capture.records().first().message, expected);
        }
    }

    void splitLines()
    {
        // A carriage return with a line feed counts as one break, and either of them alone counts
        // too. The break at the end is followed by one more, empty line, so three breaks give four
        // items.
        QCOMPARE(StringUtil::splitLines(QStringLiteral("a\r\nb\rc\n")),
                 (QStringList {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString()}));
        // Even an empty text has one line, so the result is never an empty list.
        QCOMPARE(StringUtil::splitLines(QString()), QStringList {QString()});
    }

    void builder()
    {
        QCOMPARE(ToStringBuilder(QStringLiteral("Class")).toString(), QStringLiteral("Class[]"));

        ToStringBuilder hostPort(QStringLiteral("HostPort"));
        // A false null flag added first leaves no trace in the text.
        hostPort.addBool(QStringLiteral("m_isNull"), false);
        hostPort.addString(QStringLiteral("m_host"), QStringLiteral("10.0.0.5"));
        hostPort.addInt(QStringLiteral("m_port"), 8443);
        const QString hostPortText = hostPort.toString();
        QCOMPARE(hostPortText, QStringLiteral("HostPort[m_host=10.0.0.5, m_port=8443]"));

        ToStringBuilder outer(QStringLiteral("Outer"));
        outer.addString(QStringLiteral("m_hostPort.toString()"), hostPortText);
        // Only one ".toString()" is removed from the end of a name, so "m_a.toString().toString()"
        // keeps the first. The next name has no dot before the call and stays whole, and the one
        // after it consists of nothing else, which leaves "=3".
        outer.addString(QStringLiteral("m_a.toString().toString()"), QStringLiteral("1"));
        outer.addString(QStringLiteral("m_atoString()"), QStringLiteral("2"));
        outer.addString(QStringLiteral(".toString()"), QStringLiteral("3"));
        outer.addString(QStringLiteral("toServerSslOptions().toString()"), QStringLiteral("4"));
        // Values are copied in unescaped, so a comma or bracket inside them looks just like the
        // builder's own; the text is for reading, not for parsing.
        outer.addString(QStringLiteral("m_s"), QStringLiteral("x, y]"));
        // Added after other fields, a true null flag is printed like any other one. Compare the
        // last case of this test, where it comes first.
        outer.addBool(QStringLiteral("m_isNull"), true);
        QCOMPARE(outer.toString(),
                 QStringLiteral("Outer[m_hostPort=HostPort[m_host=10.0.0.5, m_port=8443], m_a.toString()=1, "
                                "m_atoString()=2, =3, toServerSslOptions()=4, m_s=x, y], m_isNull=true]"));

        ToStringBuilder null(QStringLiteral("HostPort"));
        // As the first field, a true null flag shortens the whole text to "[Null]", and the port
        // added after it is ignored.
        null.addBool(QStringLiteral("m_isNull"), true);
        null.addInt(QStringLiteral("m_port"), 1);
        QCOMPARE(null.toString(), QStringLiteral("HostPort[Null]"));
    }

    void valueTexts()
    {
        ToStringBuilder b(QStringLiteral("V"));
        b.addDouble(QStringLiteral("a"), 0.5);
        // Doubles show six significant digits, so 1234567 becomes 1.23457e+06.
        b.addDouble(QStringLiteral("b"), 1234567);
        b.addSize(QStringLiteral("c"), QSize(640, 480));
        // A default QSize is invalid and has -1 for both sides; it is printed as such.
        b.addSize(QStringLiteral("d"), QSize());
        b.addInt16Vector(QStringLiteral("e"), {1, -2, 3});
        b.addInt16Vector(QStringLiteral("f"), {-1});
        b.addInt64Vector(QStringLiteral("g"), {});
        // Does not fit in 32 bits, so it shows that the value isn't cut on the way.
        b.addInt64(QStringLiteral("h"), -9000000000LL);
        // An unsigned 16-bit value must print as 65535 and not wrap to -1.
        b.addInt(QStringLiteral("i"), int(quint16(65535)));
        QCOMPARE(b.toString(), QStringLiteral("V[a=0.5, b=1.23457e+06, c=QSize[640x480], d=QSize[-1x-1], "
                                              "e={1, -2, 3}, f={-1}, g={}, h=-9000000000, i=65535]"));
    }

    void unqualifiedClassNamePrintsBareBrackets()
    {
        test_support::LogCapture capture;
        // A name without a class gives a null string, and the builder then starts directly with
        // the bracket. The lookup also logs a critical message, which the capture above takes in.
        ToStringBuilder b(StringUtil::shortClassNameFromFullMethodName(QStringLiteral("method")));
        b.addInt(QStringLiteral("m_a"), 1);
        QCOMPARE(b.toString(), QStringLiteral("[m_a=1]"));
    }
};

TOLVAR_TEST_CLASS(ToStringTest)
#include "tst_to_string.moc"
