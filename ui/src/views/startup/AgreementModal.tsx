import { Button, Dialog } from "../../components";
import { agreementText } from "./agreementText";

// The end-user agreement: no close control, no Escape; only the button leads on.
export function AgreementModal({ onAccept }: { onAccept: () => void }) {
  return (
    <Dialog
      caption="Legal"
      title={agreementText.title}
      layer={4}
      size="lg"
      className="agreement"
      bodyLabel={agreementText.title}
      footer={
        <>
          <p className="muted agreement-note">You must accept this agreement before continuing into Quorvel.</p>
          <Button variant="primary" onClick={onAccept} data-autofocus>
            I Agree and Continue
          </Button>
        </>
      }
    >
      <div className="agreement-text">
        <p className="faint">Last Updated: {agreementText.lastUpdated}</p>
        {agreementText.introduction.map((paragraph, i) => (
          <p key={i}>{paragraph}</p>
        ))}
        {agreementText.sections.map((block, i) => (
          <section key={i} className="agreement-block">
            <h3>{block.heading}</h3>
            {block.paragraphs?.map((paragraph, j) => (
              <p key={j}>{paragraph}</p>
            ))}
            {block.bullets && (
              <ul>
                {block.bullets.map((bullet, j) => (
                  <li key={j}>{bullet}</li>
                ))}
              </ul>
            )}
          </section>
        ))}
      </div>
    </Dialog>
  );
}
