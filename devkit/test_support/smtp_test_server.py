#!/usr/bin/python3
"""SMTP servers for tests: aiosmtpd's SMTP class on 127.0.0.1, each instance
on a port of its own chosen by the system. Prints one line
"ready starttls=P login=P smtps=P plain=P" once all of them listen.

  starttls  STARTTLS required before AUTH (require_starttls, auth_require_tls)
  login     the same, with AUTH PLAIN excluded (AUTH LOGIN only)
  smtps     TLS from the first byte
  plain     no TLS at all (benchmarks)

Every instance requires AUTH with the one test user. Each accepted message is
written to MAIL_DIR as NNNNNN.json (written to a temporary name, then
renamed): instance, envelope sender, recipients and the content in Base64.
A recipient whose address starts with "refused" gets 550.

Standard output carries the ready line and warnings only: a test that blocks
without running its event loop does not drain the pipe, and a full pipe
would stop the servers. The session log goes to LOG_FILE.
"""

import argparse
import asyncio
import base64
import json
import logging
import os
import signal
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

REFUSED_PREFIX = "refused"


class Recorder:
    def __init__(self, instance, mail_dir, counter):
        self.instance = instance
        self.mail_dir = mail_dir
        self.counter = counter

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith(REFUSED_PREFIX):
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.counter[0] += 1
        name = "%06d.json" % self.counter[0]
        record = {
            "instance": self.instance,
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "content": base64.b64encode(envelope.original_content).decode("ascii"),
        }
        temporary = os.path.join(self.mail_dir, "." + name + ".tmp")
        with open(temporary, "w") as out:
            json.dump(record, out)
        os.rename(temporary, os.path.join(self.mail_dir, name))
        logging.getLogger("mail.log").info("received %s on %s from %s to %s", name, self.instance,
                                           envelope.mail_from, ",".join(envelope.rcpt_tos))
        return "250 OK queued"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--mail-dir", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log-file", required=True)
    args = parser.parse_args()

    logging.basicConfig(filename=args.log_file, level=logging.INFO)
    warnings_to_stdout = logging.StreamHandler(sys.stdout)
    warnings_to_stdout.setLevel(logging.WARNING)
    # Said once per connection for the instances that take AUTH without TLS, as meant.
    warnings_to_stdout.addFilter(lambda record: "auth_require_tls" not in record.getMessage())
    logging.getLogger().addHandler(warnings_to_stdout)
    # AUTH without TLS on the plain instance is meant.
    warnings.simplefilter("ignore")

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        # handled=False: aiosmtpd answers a failure with 535 itself.
        return AuthResult(success=ok, handled=False)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    counter = [0]

    def factory(instance, **options):
        def make():
            return SMTP(Recorder(instance, args.mail_dir, counter), hostname="localhost",
                        authenticator=authenticator, auth_required=True, loop=loop, **options)
        return make

    instances = [
        ("starttls", factory("starttls", tls_context=context, require_starttls=True, auth_require_tls=True), None),
        ("login", factory("login", tls_context=context, require_starttls=True, auth_require_tls=True,
                          auth_exclude_mechanism=["PLAIN"]), None),
        # Implicit TLS: aiosmtpd sees no STARTTLS and would refuse AUTH.
        ("smtps", factory("smtps", auth_require_tls=False), context),
        ("plain", factory("plain", auth_require_tls=False), None),
    ]
    ports = []
    servers = []
    for name, make, server_ssl in instances:
        server = loop.run_until_complete(loop.create_server(make, "127.0.0.1", 0, ssl=server_ssl))
        servers.append(server)
        ports.append("%s=%d" % (name, server.sockets[0].getsockname()[1]))

    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    print("ready " + " ".join(ports), flush=True)
    try:
        loop.run_forever()
    finally:
        for server in servers:
            server.close()


if __name__ == "__main__":
    main()
