#!/usr/bin/env bash
# Sets up and tears down what the updater's Wine tests run against: a test
# certificate authority trusted only in a Wine prefix of their own, and the
# HTTPS update server on 127.0.0.1:443.
# usage: updater_env.sh start BUILD_DIR RUN_DIR MANIFEST_KEY INSTALLER_EXE SERVER_PY
#        updater_env.sh stop  BUILD_DIR RUN_DIR
set -euo pipefail
action=$1
build=$2
run=$3
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
prefix="$build/wineprefix-updater"

stop() {
  if [ -f "$run/server.pid" ]; then
    kill "$(cat "$run/server.pid")" 2>/dev/null || true
    rm -f "$run/server.pid"
  fi
  if [ -d "$prefix" ]; then
    WINEPREFIX="$prefix" "$WINESERVER" -k >/dev/null 2>&1 || true
  fi
}

if [ "$action" = stop ]; then
  stop
  exit 0
fi

manifest_key=$4
installer=$5
server_py=$6
for tool in openssl python3 "$WINE" "$WINESERVER"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "updater_env.sh: missing $tool (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
if [ ! -f "$installer" ]; then
  echo "updater_env.sh: test installer $installer not built" >&2
  exit 1
fi

stop
rm -rf "$run"
mkdir -p "$run/certs"
certs="$run/certs"
cd "$certs"

# A test CA, a certificate for localhost and one for another name from it,
# and a certificate for localhost from a CA nobody trusts.
ec() { openssl ecparam -name prime256v1 -genkey -noout -out "$1" 2>/dev/null; }
make_ca() {
  ec "$1.key"
  openssl req -x509 -new -key "$1.key" -sha256 -days 2 -subj "/CN=$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -out "$1.crt" 2>/dev/null
}
make_leaf() {  # name dns ca
  ec "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr" 2>/dev/null
  printf 'subjectAltName=DNS:%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "$2" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$3.crt" -CAkey "$3.key" -CAcreateserial -days 2 -sha256 \
    -extfile "$1.ext" -out "$1.crt" 2>/dev/null
}
make_ca ca "Halcyra Test Update CA"
make_ca rogue-ca "Untrusted Test CA"
make_leaf localhost localhost ca
make_leaf othername other.invalid ca
make_leaf untrusted localhost rogue-ca
ec "$run/other-signing.key"

# A prefix of our own, so the main test prefix never trusts the test CA.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
rm -rf "$prefix"
if [ -f "$build/wineprefix/.halcyra-ready" ]; then
  cp -a "$build/wineprefix" "$prefix"
else
  WINEPREFIX="$prefix" "$WINE" wineboot -i >"$run/wineboot.log" 2>&1 </dev/null
  WINEPREFIX="$prefix" "$WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >>"$run/wineboot.log" 2>&1 </dev/null
  WINEPREFIX="$prefix" "$WINESERVER" -w
fi
export WINEPREFIX="$prefix"
# Persistent and warm, with no descriptor of ctest's left open by Wine's
# background processes.
"$WINESERVER" -p >/dev/null 2>&1 </dev/null
openssl x509 -in ca.crt -outform DER -out ca.der
thumb=$(openssl x509 -in ca.crt -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
blob=$(python3 -c "import sys,struct; d=open('ca.der','rb').read(); sys.stdout.write((bytes([0x20,0,0,0,1,0,0,0])+struct.pack('<I',len(d))+d).hex())")
"$WINE" reg add "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumb" \
  /v Blob /t REG_BINARY /d "$blob" /f >"$run/reg.log" 2>&1 </dev/null

cd "$run"
setsid python3 "$server_py" --certs "$certs" --key "$manifest_key" --other-key "$run/other-signing.key" \
  --installer "$installer" --ready "$run/control-port" >"$run/server.log" 2>&1 </dev/null &
echo $! > "$run/server.pid"
for _ in $(seq 1 100); do
  [ -s "$run/control-port" ] && break
  if ! kill -0 "$(cat "$run/server.pid")" 2>/dev/null; then
    echo "updater_env.sh: the update server did not start (is port 443 free, and are we root?):" >&2
    cat "$run/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -s "$run/control-port" ]; then
  echo "updater_env.sh: the update server did not get ready" >&2
  cat "$run/server.log" >&2
  exit 1
fi
echo "update server ready, control port $(cat "$run/control-port"), prefix $prefix"
