# Brightwing Windows cleanup script: the run frame of the legacy cleanup modes.
# Fed by brightwing to Windows PowerShell through standard input; configured through the
# BRIGHTWING_MALWARE_* environment variables. Runs unchanged on Windows PowerShell 2.0 and later.
# Every action is reported as one JSON line on standard output.
Set-StrictMode -Version 2.0
$ErrorActionPreference = 'Stop'
$ProgressPreference = 'SilentlyContinue'
try { [Console]::OutputEncoding = New-Object System.Text.UTF8Encoding($false) } catch { }

# PowerShell 2.0 does not load the assembly of the generic hash set by itself.
try { $null = New-Object 'System.Collections.Generic.HashSet[string]' } catch { [void][Reflection.Assembly]::Load('System.Core, Version=3.5.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089') }

function Get-EnvText([string]$Name) {
    $v = [Environment]::GetEnvironmentVariable($Name)
    if ($null -eq $v) { return '' }
    return $v
}
function Get-EnvList([string]$Name) {
    $items = @()
    foreach ($piece in (Get-EnvText $Name).Split([char]10)) { if ($piece -ne '') { $items += $piece } }
    return ,$items
}
function Get-EnvNumber([string]$Name) {
    $n = 0
    if ([int]::TryParse((Get-EnvText $Name).Trim(), [ref]$n)) { return $n }
    return 0
}

$script:Config = @{
    version                        = Get-EnvText 'BRIGHTWING_MALWARE_CLEANUP_VERSION'
    maliciousDomains               = Get-EnvList 'BRIGHTWING_MALWARE_DOMAINS'
    textIndicators                 = Get-EnvList 'BRIGHTWING_MALWARE_TEXT_INDICATORS'
    taskNames                      = Get-EnvList 'BRIGHTWING_MALWARE_TASK_NAMES'
    tempArtifactNames              = Get-EnvList 'BRIGHTWING_MALWARE_TEMP_ARTIFACTS'
    localBackdoorPorts             = Get-EnvList 'BRIGHTWING_MALWARE_LOCAL_PORTS'
    c2RemoteAddresses              = Get-EnvList 'BRIGHTWING_MALWARE_C2_ADDRESSES'
    c2RemotePort                   = Get-EnvNumber 'BRIGHTWING_MALWARE_C2_PORT'
    containmentFirewallRuleName    = Get-EnvText 'BRIGHTWING_MALWARE_FIREWALL_RULE'
    containmentUdpFirewallRuleName = Get-EnvText 'BRIGHTWING_MALWARE_FIREWALL_UDP_RULE'
    programFirewallRuleNamePrefix  = Get-EnvText 'BRIGHTWING_MALWARE_PROGRAM_FIREWALL_PREFIX'
    maliciousProgramRelativePaths  = Get-EnvList 'BRIGHTWING_MALWARE_PROGRAM_PATHS'
}
$script:RequestedPass = Get-EnvNumber 'BRIGHTWING_MALWARE_CLEANUP_PASS'
$script:Mode = Get-EnvText 'BRIGHTWING_MALWARE_CLEANUP_MODE'
$script:Force = ((Get-EnvText 'BRIGHTWING_MALWARE_CLEANUP') -ieq 'force')
$script:DirectLog = ((Get-EnvText 'BRIGHTWING_MALWARE_CLEANUP_DIRECT_LOG') -eq '1')
$script:LogPath = Get-EnvText 'BRIGHTWING_MALWARE_CLEANUP_LOG'

$script:Pass = 0
$script:Detected = 0
$script:Changed = 0
$script:Failures = 0
$script:PreflightDiagnosticFailure = $false
$script:RunStateKey = 'HKLM:\SOFTWARE\Brightwing\SecurityCleanup'
$script:MutexName = 'Global\Brightwing.WindowsCleaner'

function ConvertTo-EventText([string]$Text) {
    if ($null -eq $Text) { return '' }
    return $Text.Replace('\', '\\').Replace('"', '\"').Replace("`r", '\r').Replace("`n", '\n').Replace("`t", '\t')
}

function Write-CleanupEvent([string]$Phase, [string]$Action, [string]$Target, [string]$Status, [string]$Detail) {
    if ($Phase -eq 'preflight' -and @('failed', 'skipped', 'incomplete', 'unverified-network-isolation') -contains $Status) {
        $script:PreflightDiagnosticFailure = $true
    }
    $line = '{"pass":' + $script:Pass + ',"phase":"' + (ConvertTo-EventText $Phase) + '","action":"' + (ConvertTo-EventText $Action) +
        '","target":"' + (ConvertTo-EventText $Target) + '","status":"' + (ConvertTo-EventText $Status) + '","detail":"' + (ConvertTo-EventText $Detail) + '"}'
    [Console]::Out.WriteLine($line)
    if ($script:DirectLog -and $script:LogPath -ne '') {
        try { Add-SafeLogLine $script:LogPath ('[SECURITY-CLEANUP] ' + $line) } catch { }
    }
}

function Add-SafeLogLine([string]$Path, [string]$Line) {
    $item = Get-Item -LiteralPath $Path -Force -ErrorAction SilentlyContinue
    if ($null -ne $item -and (($item.Attributes -band [IO.FileAttributes]::ReparsePoint) -or $item.PSIsContainer)) { return }
    $stream = New-Object IO.FileStream($Path, [IO.FileMode]::Append, [IO.FileAccess]::Write, [IO.FileShare]::Read)
    try {
        $bytes = (New-Object Text.UTF8Encoding($false)).GetBytes($Line + "`r`n")
        $stream.Write($bytes, 0, $bytes.Length)
    } finally { $stream.Dispose() }
}

function Add-Detected { $script:Detected++ }
function Add-Changed { $script:Changed++ }
function Add-Failure { $script:Failures++ }

function Invoke-IsolatedCleanupStep([string]$Phase, [string]$Action, [string]$Target, [scriptblock]$Operation) {
    try { & $Operation }
    catch {
        Add-Failure
        Write-CleanupEvent $Phase $Action $Target 'failed' $_.Exception.Message
    }
}

# The cleanup actions themselves are not part of this build of the script: each one reports a
# failed step, so no run can end as clean without having done the work.
function Invoke-MissingAction([string]$Name) { throw ($Name + ' is not available in this build of the cleanup script') }

function Write-RunState([string]$Status) {
    try {
        if (-not (Test-Path -LiteralPath $script:RunStateKey)) { $null = New-Item -Path $script:RunStateKey -Force }
        Set-ItemProperty -LiteralPath $script:RunStateKey -Name 'Status' -Value $Status
        Set-ItemProperty -LiteralPath $script:RunStateKey -Name 'AttemptedAtUtc' -Value ([DateTime]::UtcNow.ToString('yyyy-MM-ddTHH:mm:ss.fffffffZ'))
        Set-ItemProperty -LiteralPath $script:RunStateKey -Name 'Version' -Value $script:Config.version
        return $true
    } catch {
        Write-Host ('{"phase":"environment","action":"write-run-state","target":"HKLM\\SOFTWARE\\Brightwing\\SecurityCleanup","status":"failed","detail":"' + (ConvertTo-EventText $_.Exception.Message) + '"}')
        return $false
    }
}

function Test-PreviousAttemptIncomplete {
    $state = Get-ItemProperty -LiteralPath $script:RunStateKey -ErrorAction SilentlyContinue
    if ($null -eq $state) { return $false }
    return ($state.Version -ceq $script:Config.version) -and (@('partial', 'running') -contains $state.Status)
}

function Reset-PassCounters([int]$Number) {
    $script:Pass = $Number
    $script:Detected = 0
    $script:Changed = 0
    $script:Failures = 0
}

function Invoke-CleanupPass([int]$Number) {
    Reset-PassCounters $Number
    $steps = @(
        @('profiles', 'load', 'Win32_UserProfile'),
        @('files', 'import-pending-paths', $script:RunStateKey),
        @('hosts', 'ensure-containment', 'hosts'),
        @('network', 'ensure-containment', 'firewall/WFP'),
        @('process', 'terminate-before-persistence-cleanup', 'Win32_Process'),
        @('network', 'remove-port-owners-before-persistence-cleanup', 'known local backdoor ports'),
        @('task', 'remove-persistence', 'Task Scheduler/TaskCache'),
        @('process', 'terminate-after-task-cleanup', 'Win32_Process'),
        @('network', 'remove-port-owners-after-task-cleanup', 'known local backdoor ports'),
        @('service', 'remove-persistence', 'services/drivers'),
        @('wmi', 'remove-persistence', 'root/subscription'),
        @('registry', 'remove-persistence', 'autorun/IFEO/Winlogon/environment'),
        @('software', 'remove-persistence', 'uninstall registry entries'),
        @('startup', 'remove-persistence', 'startup folders'),
        @('defender', 'remove-malicious-exclusions', 'Defender exclusions'),
        @('firewall', 'remove-malicious-rules', 'Windows Firewall'),
        @('files', 'remove-artifacts', 'confirmed IOC paths'),
        @('files', 'retry-pinned-files-post-cleanup', ($script:RunStateKey + '\PendingPinnedFileCleanupV1'))
    )
    foreach ($s in $steps) {
        $label = $s[0] + '/' + $s[1]
        Invoke-IsolatedCleanupStep $s[0] $s[1] $s[2] { Invoke-MissingAction $label }
    }
    $status = 'ok'
    if ($script:Failures -gt 0) { $status = 'partial' }
    Write-CleanupEvent 'summary' 'complete-pass' ('pass-' + $Number) $status ('detected=' + $script:Detected + ' changed=' + $script:Changed + ' failures=' + $script:Failures)
    return $script:Failures
}

function Invoke-CleanupRun {
    if ($script:Mode -eq 'preflight') {
        Invoke-IsolatedCleanupStep 'preflight' 'assess' 'system' { Invoke-MissingAction 'threat assessment' }
        Write-CleanupEvent 'preflight' 'complete' 'system' 'detected' 'cleanup required'
        return 10
    }
    $gated = ($script:Mode -eq 'respond-hosts') -or (-not $script:Force)
    $gateMode = 'cleanup-gated'
    if ($script:Mode -eq 'respond-hosts') { $gateMode = 'respond-hosts' }
    $total = 0
    $fullCleanupTriggered = -not $gated
    if ($gated) {
        Write-CleanupEvent 'environment' 'start' 'system' 'ok' ('mode=' + $gateMode + ' force=' + $script:Force)
        foreach ($n in 1, 2) {
            Reset-PassCounters $n
            Invoke-IsolatedCleanupStep 'profiles' 'load' 'Win32_UserProfile' { Invoke-MissingAction 'profile list' }
            Invoke-IsolatedCleanupStep 'hosts' 'ensure-containment' 'hosts' { Invoke-MissingAction 'hosts containment' }
            Invoke-IsolatedCleanupStep 'network' 'ensure-containment' 'firewall/WFP' { Invoke-MissingAction 'network containment' }
            $status = 'ok'
            if ($script:Failures -gt 0) { $status = 'partial' }
            Write-CleanupEvent 'summary' 'complete-containment-pass' ('pass-' + $n) $status ('detected=' + $script:Detected + ' changed=' + $script:Changed + ' failures=' + $script:Failures)
        }
        # Without the assessment the safe answer is the full cleanup.
        $fullCleanupTriggered = $true
        Write-CleanupEvent 'response' 'full-cleanup' 'system' 'triggered' 'threat assessment unavailable; full cleanup required'
        $null = Write-RunState 'running'
    }
    $passes = @(1, 2)
    if (-not $gated -and $script:RequestedPass -gt 0) { $passes = @($script:RequestedPass) }
    $last = 0
    foreach ($n in $passes) {
        $last = Invoke-CleanupPass $n
        if (-not $gated) { $total += $last }
    }
    if ($gated -and $last -gt 0) {
        $total += $last
        Write-CleanupEvent 'postflight' 'verify-final-cleanup-pass' 'system' 'partial' ('failures=' + $last)
    }
    $state = 'ok'
    if ($total -gt 0) { $state = 'partial' }
    if (-not (Write-RunState $state)) { $total++ }
    if ($total -gt 0) {
        if ($gated) { Write-CleanupEvent 'environment' 'finish' 'system' 'partial' ('mode=' + $gateMode + ' fullCleanupTriggered=' + $fullCleanupTriggered) }
        return 2
    }
    if ($gated) { Write-CleanupEvent 'environment' 'finish' 'system' 'ok' ('mode=' + $gateMode + ' fullCleanupTriggered=' + $fullCleanupTriggered) }
    return 0
}

$exitCode = 2
$mutex = $null
$owned = $false
try {
    $createdNew = $false
    $mutex = New-Object System.Threading.Mutex($true, $script:MutexName, [ref]$createdNew)
    if ($createdNew) { $owned = $true }
    else {
        try { $owned = $mutex.WaitOne(30000) } catch [System.Threading.AbandonedMutexException] { $owned = $true }
        if (-not $owned) {
            Write-CleanupEvent 'environment' 'acquire-global-mutex' $script:MutexName 'degraded' ('mutex remained owned for ' + '30000' + ' ms; cleanup will continue to prevent lock squatting')
            $mutex.Dispose()
            $mutex = $null
        }
    }
} catch {
    Write-CleanupEvent 'environment' 'acquire-global-mutex' $script:MutexName 'degraded' ('mutex is unavailable; cleanup will continue to prevent lock squatting: ' + $_.Exception.Message)
    $mutex = $null
}
try {
    $exitCode = Invoke-CleanupRun
} catch {
    Write-CleanupEvent 'environment' 'run-cleanup' 'system' 'failed' ('unhandled top-level error after mutex handling: ' + $_.Exception.Message)
    $exitCode = 2
} finally {
    if ($null -ne $mutex) {
        if ($owned) { try { $mutex.ReleaseMutex() } catch { } }
        $mutex.Dispose()
    }
}
exit $exitCode
