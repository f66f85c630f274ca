#!/usr/bin/env bash
# Sets up a CUPS queue that writes every job as a PDF file and makes it the default printer.
# Safe to run again. Usage (as root): scripts/cups-test-queue.sh [PDF-PATH]
set -euo pipefail

queue=tabulix-pdf
output=${1:-/tmp/tabulix-print/${queue}.pdf}
case $output in
  /*) ;;
  *) output=$PWD/$output ;;
esac
filesConf=/etc/cups/cups-files.conf

if ((EUID != 0)); then
  echo "cups-test-queue: must run as root" >&2
  exit 1
fi
for tool in cupsd lpadmin lpstat cupsenable cupsaccept; do
  if ! command -v "$tool" >/dev/null; then
    echo "cups-test-queue: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

schedulerAnswers() { lpstat -r 2>/dev/null | grep -q 'is running'; }

# The file: device is refused unless the scheduler is told to allow it.
restart=false
if ! grep -Eq '^[[:space:]]*FileDevice[[:space:]]+Yes' "$filesConf"; then
  sed -i -E '/^[[:space:]]*FileDevice[[:space:]]/d' "$filesConf"
  echo 'FileDevice Yes' >>"$filesConf"
  echo "cups-test-queue: set FileDevice Yes in $filesConf"
  restart=true
fi

# No systemd here and apt does not start the scheduler: run it by hand.
cupsdPid=$(pgrep -o -x cupsd || true)
if [[ -n $cupsdPid ]] && $restart; then
  kill "$cupsdPid"
  for _ in $(seq 50); do kill -0 "$cupsdPid" 2>/dev/null || break; sleep 0.1; done
  cupsdPid=
  echo "cups-test-queue: stopped cupsd to reload its configuration"
fi
if [[ -z $cupsdPid ]] || ! schedulerAnswers; then
  if [[ -z $cupsdPid ]]; then
    mkdir -p /run/cups
    cupsd
    echo "cups-test-queue: started cupsd"
  fi
  for _ in $(seq 100); do schedulerAnswers && break; sleep 0.1; done
  if ! schedulerAnswers; then
    echo "cups-test-queue: the CUPS scheduler does not answer" >&2
    exit 1
  fi
fi

# A raw queue hands Qt's PDF straight to the file device, which writes nothing useful;
# the PPD sends it through pdftopdf instead. The imageable area leaves the margins a real
# printer has, so a page shows where the printable area starts.
ppd=$(mktemp --suffix=.ppd)
trap 'rm -f "$ppd"' EXIT
cat >"$ppd" <<'EOF'
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "TABULIX.PPD"
*Manufacturer: "Tabulix"
*Product: "(Tabulix PDF)"
*ModelName: "Tabulix PDF test printer"
*ShortNickName: "Tabulix PDF test printer"
*NickName: "Tabulix PDF test printer"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]/ImagingBBox null>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]/ImagingBBox null>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea Letter/US Letter: "18 18 594 774"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
EOF

mkdir -p "$(dirname "$output")"
# lpadmin warns that PPD drivers are deprecated; show its output only when it fails.
if ! out=$(lpadmin -p "$queue" -v "file://$output" -P "$ppd" -o printer-error-policy=abort-job 2>&1); then
  echo "$out" >&2
  exit 1
fi
cupsenable "$queue"
cupsaccept "$queue"
lpadmin -d "$queue"
echo "cups-test-queue: queue $queue writes $output, enabled, accepting, default printer"
